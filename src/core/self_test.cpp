#include "core/self_test.h"

#include "kit/plain_text.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

qint64 g_count = 0;
qint64 g_failures = 0;
int g_exitCode = 0;

} // namespace

namespace SelfTest {

void printLine(const QString& line)
{
    // Details quote what files, servers and other programs said.
    const QByteArray bytes = PlainText::visible(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void check(const QString& name, bool ok, const QString& detail)
{
    ++g_count;
    if (!ok)
        ++g_failures;
    QString line = (ok ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + name;
    if (!ok && !detail.isEmpty())
        line += QStringLiteral(": ") + detail;
    printLine(line);
}

void skip(const QString& text) { printLine(QStringLiteral("SKIP ") + text); }

int exitCode() { return g_exitCode; }
void setExitCode(int code) { g_exitCode = code; }
qint64 count() { return g_count; }
qint64 failures() { return g_failures; }

void pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& condition, int tries, int intervalMs)
{
    for (int i = 0; i < tries; ++i) {
        if (condition())
            return true;
        pause(intervalMs);
    }
    return condition();
}

void resetForTesting()
{
    g_count = 0;
    g_failures = 0;
    g_exitCode = 0;
}

} // namespace SelfTest
