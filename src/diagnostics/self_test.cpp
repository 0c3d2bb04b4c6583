#include "diagnostics/self_test.h"

#include "core/paths.h"
#include "diagnostics/self_test_groups.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

qint64 g_count = 0;
qint64 g_failures = 0;
int g_exitCode = 0;

void printLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

/// The path with "." and ".." removed and every symlink of its existing part
/// resolved; the part that does not exist yet is appended as written.
QString resolved(const QString& path)
{
    QString absolute = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
    QString existing = absolute;
    QStringList rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        rest.prepend(QFileInfo(existing).fileName());
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString& part : rest)
        canonical += (canonical.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return QDir::cleanPath(canonical);
}

void terminate()
{
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void runGroups()
{
    for (const SelfTest::Group& group : SelfTest::groups())
        group.run();
    if (g_failures == 0)
        printLine(QStringLiteral("SELFTEST PASS %1 checks").arg(g_count));
    else
        printLine(QStringLiteral("SELFTEST FAIL %1 of %2 checks").arg(g_failures).arg(g_count));
    g_exitCode = g_failures == 0 ? 0 : 1;
    terminate();
}

} // namespace

namespace SelfTest {

bool guardAllows(const QString& dataDirectory, bool overridden)
{
    // Only an absolute path: a relative one would depend on where the run
    // starts. Only /tmp: a "/private/tmp" here would be a folder at the root
    // of the disk, not the temporary folder.
    if (!overridden || dataDirectory.isEmpty() || !dataDirectory.startsWith(QLatin1Char('/')))
        return false;
    const QString target = resolved(dataDirectory);
    const QString base = resolved(QStringLiteral("/tmp"));
    return target.startsWith(base + QLatin1Char('/')) && target.size() > base.size() + 1;
}

void run()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!guardAllows(Paths::dataDirectory(), Paths::isOverridden())) {
        printLine(QString::fromLatin1(refusal));
        g_exitCode = 1;
        terminate();
        return;
    }
    QDir(Paths::dataDirectory()).removeRecursively();
    Paths::ensureDataDirectory();
    QTimer::singleShot(0, qApp, runGroups);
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
