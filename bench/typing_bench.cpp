// Trigger-to-text latency of a snippet against `xdotool type` of the same
// text, into the same line edit on the same X server. The snippet's time
// runs from the trigger's last character showing to the whole text showing;
// xdotool's from its first character showing to the whole text showing, so
// neither counts a process start. Prints medians and the ratio; never part
// of the tests. Needs an X server with a window manager, xdotool, and the
// program built beside it.

#include "bench_process.h"
#include "core/defaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString text = QStringLiteral("Anna Muster, Bahnhofstrasse 12, 8001 Zuerich, anna.muster@example.ch");
const QString trigger = QStringLiteral(";adr");

using Bench::median;

/// Waits until the line edit holds `want`; the milliseconds from `start`
/// (the moment `from` held) to then, or -1 after 5 s.
double timeUntil(QLineEdit& edit, const std::function<bool(const QString&)>& from, const QString& want)
{
    QElapsedTimer clock;
    qint64 started = -1;
    double result = -1;
    QEventLoop loop;
    const auto check = [&](const QString& now) {
        if (started < 0 && from(now)) {
            clock.start();
            started = 0;
        }
        if (started >= 0 && now == want) {
            result = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    };
    const auto connection = QObject::connect(&edit, &QLineEdit::textChanged, check);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return result;
}

void xdotoolType(const QString& what)
{
    QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), what});
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::fprintf(stderr, "typing_bench needs an X server and xdotool\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;

    QTemporaryDir scratch;
    const QString data = scratch.filePath(QStringLiteral("appdata"));
    QDir().mkpath(data);
    const Bench::SessionBus bus(scratch.path().toStdString());
    bus.share();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APP_DATA"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    {
        // Only the snippets run.
        Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.appdata"));
        suite.set(QStringLiteral("onboarded"), true);
        suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("snippets")});
        suite.sync();
        QFile file(QDir(data).filePath(QStringLiteral("snippets.json")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("0B9A4C1E-2D3F-4A5B-8C7D-6E5F4A3B2C1D")},
                                                        {QStringLiteral("trigger"), trigger},
                                                        {QStringLiteral("text"), text}}})
                       .toJson());
    }

    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Tippziel"));
    edit.resize(700, 40);
    edit.show();
    settle(500);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(edit.winId())});

    QProcess quellix;
    quellix.setProcessEnvironment(env);
    quellix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quellix.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
    quellix.waitForStarted();
    edit.activateWindow();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(edit.winId())});
    // The program is ready once a trigger typed into the field expands; the
    // tries until then are not counted.
    bool ready = false;
    QElapsedTimer up;
    up.start();
    while (!ready && up.elapsed() < 30'000) {
        edit.clear();
        settle(900); // past the snippet service's quiet time after its own keys
        xdotoolType(trigger);
        ready = timeUntil(edit, [](const QString& now) { return now == trigger; }, text) >= 0;
    }
    if (!ready) {
        std::printf("FAIL: no trigger expanded within 30 s of the start\n");
        quellix.terminate();
        quellix.waitForFinished(3000);
        return 1;
    }

    std::vector<double> snippet, typed;
    int lost = 0;
    for (int i = 0; i < runs; ++i) {
        edit.clear();
        settle(900); // past the snippet service's quiet time after its own keys
        xdotoolType(trigger);
        const double s = timeUntil(edit, [](const QString& now) { return now == trigger; }, text);
        edit.clear();
        settle(300);
        xdotoolType(text);
        const double t = timeUntil(edit, [](const QString& now) { return !now.isEmpty(); }, text);
        if (s < 0 || t < 0) {
            ++lost;
            continue;
        }
        snippet.push_back(s);
        typed.push_back(t);
    }
    quellix.terminate();
    quellix.waitForFinished(3000);

    if (snippet.empty()) {
        std::printf("no run finished (%d lost): is a window manager running?\n", lost);
        return 1;
    }
    std::printf("%zu runs (%d lost), %lld characters\n", snippet.size(), lost, static_cast<long long>(text.size()));
    std::printf("snippet trigger to text: median %.1f ms\n", median(snippet));
    std::printf("xdotool type of the text: median %.1f ms\n", median(typed));
    std::printf("ratio snippet / xdotool: %.2f\n", median(snippet) / median(typed));
    return 0;
}
