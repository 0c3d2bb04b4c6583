// Trigger-to-text latency of a snippet against the text expander a Debian
// user installs, AutoKey (autokey-gtk; Debian packages no other), with the
// same abbreviation and text, into the same line edit on the same X server.
// Each expansion's time runs from the trigger's last character showing to
// the whole text showing, so no process start counts. `xdotool type` of the
// text (from its first character showing) stays beside it as the floor of
// synthetic typing. Prints medians and the ratios; never part of the tests.
// Needs an X server with a window manager, xdotool, the program built beside
// it, and autokey-gtk for the comparison (without it the xdotool line is the
// only anchor, and the output says so).

#include "bench_process.h"
#include "core/defaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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

/// AutoKey's phrase: the same abbreviation, expanded as soon as it is typed
/// (as the program's trigger is), the typed abbreviation taken back.
void writeAutoKeyPhrase(const QString& config)
{
    const QString folder = config + QStringLiteral("/autokey/data/Bench");
    QDir().mkpath(folder);
    const QJsonObject noHotkey{{QStringLiteral("modifiers"), QJsonArray()}, {QStringLiteral("hotKey"), QJsonValue()}};
    const QJsonObject noFilter{{QStringLiteral("regex"), QJsonValue()}, {QStringLiteral("isRecursive"), false}};
    const QJsonObject noAbbreviation{{QStringLiteral("abbreviations"), QJsonArray()}, {QStringLiteral("backspace"), true},
                                     {QStringLiteral("ignoreCase"), false}, {QStringLiteral("immediate"), false},
                                     {QStringLiteral("triggerInside"), false}, {QStringLiteral("wordChars"), QStringLiteral("[\\w]")}};
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    write(folder + QStringLiteral("/.folder.json"),
          QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("folder")}, {QStringLiteral("title"), QStringLiteral("Bench")},
                                    {QStringLiteral("modes"), QJsonArray()}, {QStringLiteral("usageCount"), 0},
                                    {QStringLiteral("showInTrayMenu"), false}, {QStringLiteral("abbreviation"), noAbbreviation},
                                    {QStringLiteral("hotkey"), noHotkey}, {QStringLiteral("filter"), noFilter}})
              .toJson());
    write(folder + QStringLiteral("/adr.txt"), text.toUtf8());
    QJsonObject abbreviation = noAbbreviation;
    abbreviation[QStringLiteral("abbreviations")] = QJsonArray{trigger};
    abbreviation[QStringLiteral("immediate")] = true;
    write(folder + QStringLiteral("/.adr.json"),
          QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("phrase")}, {QStringLiteral("description"), QStringLiteral("adr")},
                                    {QStringLiteral("modes"), QJsonArray{1}}, {QStringLiteral("usageCount"), 0},
                                    {QStringLiteral("prompt"), false}, {QStringLiteral("omitTrigger"), false},
                                    {QStringLiteral("matchCase"), false}, {QStringLiteral("showInTrayMenu"), false},
                                    {QStringLiteral("abbreviation"), abbreviation}, {QStringLiteral("hotkey"), noHotkey},
                                    {QStringLiteral("filter"), noFilter}, {QStringLiteral("sendMode"), QStringLiteral("kb")}})
              .toJson());
}

/// Types the trigger until an expander has come up and expands it (those
/// tries are not counted); false when none did within 30 s.
bool waitUntilExpanding(QLineEdit& edit, int quietMs)
{
    QElapsedTimer up;
    up.start();
    while (up.elapsed() < 30'000) {
        edit.clear();
        settle(quietMs);
        xdotoolType(trigger);
        if (timeUntil(edit, [](const QString& now) { return now == trigger; }, text) >= 0)
            return true;
    }
    return false;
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
    // tries until then are not counted. 900 ms: past the snippet service's
    // quiet time after its own keys.
    if (!waitUntilExpanding(edit, 900)) {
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

    // AutoKey, in a configuration of its own, with the program gone.
    std::vector<double> expander;
    int expanderLost = 0;
    QString expanderNote;
    const QString autokey = QStandardPaths::findExecutable(QStringLiteral("autokey-gtk"));
    if (autokey.isEmpty()) {
        expanderNote = QStringLiteral("AutoKey (autokey-gtk) is not installed: the only anchor is xdotool type, which "
                                      "types the text but expands nothing");
    } else {
        const QString config = scratch.filePath(QStringLiteral("autokey-config"));
        writeAutoKeyPhrase(config);
        QProcessEnvironment autokeyEnv = QProcessEnvironment::systemEnvironment();
        autokeyEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        autokeyEnv.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("autokey-data")));
        const auto launch = [&](QProcess& p) {
            p.setProcessEnvironment(autokeyEnv);
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start(autokey, QStringList());
            p.waitForStarted();
        };
        const auto stop = [](QProcess& p) {
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished();
            }
        };
        {
            // AutoKey reads the phrase folders only once it has a settings
            // file, which its first start writes.
            QProcess first;
            launch(first);
            QElapsedTimer made;
            made.start();
            while (!QFileInfo::exists(config + QStringLiteral("/autokey/autokey.json")) && made.elapsed() < 30'000)
                settle(50);
            settle(500); // written whole: it is a small file, written once
            stop(first);
        }
        QProcess expanding;
        launch(expanding);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(edit.winId())});
        if (!waitUntilExpanding(edit, 300)) {
            expanderNote = QStringLiteral("AutoKey expanded nothing within 30 s here (no RECORD extension, or it did "
                                          "not start headless): the only anchor is xdotool type");
        } else {
            for (int i = 0; i < runs; ++i) {
                edit.clear();
                settle(300);
                xdotoolType(trigger);
                const double a = timeUntil(edit, [](const QString& now) { return now == trigger; }, text);
                if (a < 0)
                    ++expanderLost;
                else
                    expander.push_back(a);
            }
        }
        stop(expanding);
    }

    if (snippet.empty()) {
        std::printf("no run finished (%d lost): is a window manager running?\n", lost);
        return 1;
    }
    std::printf("%zu runs (%d lost), %lld characters\n", snippet.size(), lost, static_cast<long long>(text.size()));
    std::printf("snippet trigger to text: median %.1f ms\n", median(snippet));
    std::printf("xdotool type of the text: median %.1f ms\n", median(typed));
    if (lost > 0)
        Bench::sideFailed("snippet or xdotool type", std::to_string(lost) + " runs lost");
    if (expanderLost > 0)
        Bench::sideFailed("AutoKey", std::to_string(expanderLost) + " runs lost");
    const bool valid = Bench::ratiosValid();
    if (valid)
        std::printf("ratio snippet / xdotool: %.2f\n", median(snippet) / median(typed));
    if (!expander.empty()) {
        std::printf("AutoKey trigger to text (the same abbreviation and text): median %.1f ms over %zu runs (%d lost)\n",
                    median(expander), expander.size(), expanderLost);
        if (valid)
            std::printf("ratio snippet / AutoKey: %.2f (the anchor: the text expander a Debian user installs)\n",
                        median(snippet) / median(expander));
    } else {
        std::printf("anchor: %s\n", qPrintable(expanderNote));
    }
    return Bench::exitStatus();
}
