// The executable's modes, driven from outside as the agent and CI run them.

#include "app/command_line.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/single_instance.h"
#include "core/unix_socket.h"
#include "diagnostics/self_test.h"
#include "set_up_user.h"
#include "support/patience.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString binary = QStringLiteral(QUELLIX_BIN_DIR "/quellix");

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Outcome runQuellix(const QStringList& args, const QProcessEnvironment& env, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binary, args);
    p.write(input);
    p.closeWriteChannel();
    // A ceiling for a loaded machine: the self test alone takes a minute
    // and a half under the sanitizers there.
    if (!p.waitForFinished(240'000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString agentSocket() { return Paths::dataFile(QStringLiteral("agent.sock")); }

/// The agent socket listens from the first moment, before the windows come
/// up; the activation socket only once the event loop runs the start.
bool started()
{
    return UnixSocket::probe(SingleInstance::runtimeDirectory() + QStringLiteral("/activate.sock"), 1)
        == UnixSocket::Probe::live;
}

QProcess* startApplication(QObject* parent, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    auto* p = new QProcess(parent);
    p->setProcessEnvironment(env);
    p->start(binary, {});
    return p;
}

void quit(QProcess* p)
{
    p->terminate();
    if (!p->waitForFinished(10'000))
        p->kill();
}

} // namespace

class TestEntry final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hookIsSilentAndLoadsNoGui_data();
    void hookIsSilentAndLoadsNoGui();
    void selfTestGuard_data();
    void selfTestGuard();
    void refusedRunDeletesNothing_data();
    void refusedRunDeletesNothing();
    void selfTestWithoutAFolderMakesItsOwn();
    void selfTestRunsAndReports();
    void selfTestWithoutSoundServer();
    void printsWithoutStartingAnything_data();
    void printsWithoutStartingAnything();
    void withoutDisplayOneLineAndStatus1_data();
    void withoutDisplayOneLineAndStatus1();
    void startLoadsNoNetworkNorArchiveLibrary();
    void platformForTheSession_data();
    void platformForTheSession();
    void staleSettingsLockDoesNotHoldUpTheStart();
    void aQuittingCopyHoldsItsLockUntilTheLastSave();
    void settingsThatAreNoFileAreLeftAlone_data();
    void settingsThatAreNoFileAreLeftAlone();
};

void TestEntry::hookIsSilentAndLoadsNoGui_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty input") << QStringList{QStringLiteral("--hook")} << QByteArray();
    QTest::newRow("stop event") << QStringList{QStringLiteral("--hook")}
                                << QByteArray(R"({"hook_event_name":"Stop","session_id":"s"})");
    QTest::newRow("hook wins over selftest") << QStringList{QStringLiteral("--selftest"), QStringLiteral("--hook")}
                                             << QByteArray();
}

void TestEntry::hookIsSilentAndLoadsNoGui()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    const Outcome o = runQuellix(args, env, input);
    QCOMPARE(o.status, 0);
    QCOMPARE(o.out, QByteArray());
    // The trace is there, and shows the C library alone: no Qt at all for
    // these, the GUI's libraries least of all.
    QVERIFY(o.err.contains("libc.so"));
    QVERIFY2(!o.err.contains("libQt6Core"), "the hook path loaded Qt");
    QVERIFY2(!o.err.contains("libQt6Gui") && !o.err.contains("libQt6Widgets"), "the hook path loaded a GUI library");
}

void TestEntry::selfTestGuard_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("overridden");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("below /tmp") << "/tmp/quellix-selftest" << true << true;
    QTest::newRow("deeper, not existing yet") << "/tmp/a/b/c" << true << true;
    QTest::newRow("not overridden") << "/tmp/x" << false << false;
    QTest::newRow("/tmp itself") << "/tmp" << true << false;
    QTest::newRow("/tmp/ with slash") << "/tmp/" << true << false;
    QTest::newRow("/tmp/.") << "/tmp/." << true << false;
    QTest::newRow("escapes with ..") << "/tmp/../home/x" << true << false;
    QTest::newRow("sibling with same prefix") << "/tmpfoo/x" << true << false;
    QTest::newRow("home") << "/root/Quellix" << true << false;
    // On Linux this is a folder at the root of the disk, not the temporary one.
    QTest::newRow("/private/tmp") << "/private/tmp/quellix" << true << false;
    QTest::newRow("relative, even from /") << "tmp/quellix" << true << false;
}

void TestEntry::selfTestGuard()
{
    QFETCH(QString, path);
    QFETCH(bool, overridden);
    QFETCH(bool, allowed);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QStringLiteral("/"));
    const bool got = SelfTest::guardAllows(path, overridden);
    QDir::setCurrent(previous);
    QCOMPARE(got, allowed);
}

void TestEntry::refusedRunDeletesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("outside /tmp through ..") << "dotdot";
    QTest::newRow("symlink from /tmp to outside") << "symlink";
}

void TestEntry::refusedRunDeletesNothing()
{
    QFETCH(QString, kind);
    // A folder outside /tmp that holds a file the run must not delete.
    QTemporaryDir home(QStringLiteral("/var/tmp/quellix-guard-XXXXXX"));
    QVERIFY(home.isValid());
    const QString keep = home.filePath(QStringLiteral("keep.txt"));
    QFile f(keep);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir link(QStringLiteral("/tmp/quellix-link-XXXXXX"));
    if (kind == QLatin1String("dotdot")) {
        env.insert(QStringLiteral("APP_DATA"), QStringLiteral("/tmp/..") + home.path());
    } else {
        const QString l = link.filePath(QStringLiteral("data"));
        QVERIFY(QFile::link(home.path(), l));
        env.insert(QStringLiteral("APP_DATA"), l);
    }
    const Outcome o = runQuellix({QStringLiteral("--selftest")}, env);
    QCOMPARE(o.status, 1);
    QCOMPARE(o.out, QByteArray(SelfTest::refusal) + '\n');
    QVERIFY(QFile::exists(keep));
}

void TestEntry::selfTestWithoutAFolderMakesItsOwn()
{
    // "quellix --selftest" as it stands: a throw-away folder below /tmp for
    // the data and the agent's settings, never the user's.
    const QByteArray data = qgetenv("APP_DATA");
    const QByteArray agent = qgetenv("APP_CLAUDE_SETTINGS");
    qunsetenv("APP_DATA");
    qunsetenv("APP_CLAUDE_SETTINGS");
    SelfTest::useOwnFolderUnlessGiven();
    const QString made = qEnvironmentVariable("APP_DATA");
    const QString settings = qEnvironmentVariable("APP_CLAUDE_SETTINGS");
    qputenv("APP_DATA", data);
    qputenv("APP_CLAUDE_SETTINGS", agent);
    QVERIFY2(SelfTest::guardAllows(made, true), qPrintable(made));
    QVERIFY(made.startsWith(QStringLiteral("/tmp/quellix-selftest.")));
    QCOMPARE(QFileInfo(settings).path(), QFileInfo(made).path() + QStringLiteral("/agent"));
    QVERIFY(QDir(QFileInfo(made).path()).removeRecursively());
    // A folder given is the run's, refused or not.
    qputenv("APP_DATA", "/var/tmp/given");
    SelfTest::useOwnFolderUnlessGiven();
    QCOMPARE(qEnvironmentVariable("APP_DATA"), QStringLiteral("/var/tmp/given"));
    qputenv("APP_DATA", data);
}

void TestEntry::selfTestRunsAndReports()
{
    QTemporaryDir tmp(QStringLiteral("/tmp/quellix-st-XXXXXX"));
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    QFile leftover(data + QStringLiteral("/old.txt"));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APP_DATA"), data);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the self test must find its way without a display
    const Outcome o = runQuellix({QStringLiteral("--selftest")}, env);
    QCOMPARE(o.status, 0);
    const QList<QByteArray> lines = o.out.trimmed().split('\n');
    QVERIFY(lines.contains("PASS Speicherfehler wird gemeldet"));
    // The test's own sound server answers.
    QVERIFY(lines.contains("PASS Lautstärke lesen und (gleich) setzen"));
    QVERIFY(lines.contains("PASS Audio-Prozessliste lesbar"));
    QVERIFY(lines.contains("PASS Alle Tastenklänge hörbar und ohne Übersteuern"));
    // The rendered key sounds are found where the program is installed.
    QVERIFY(lines.contains("PASS Nachgebildete Cherry-Tastenklänge (CC0) sind im Paket"));
    QVERIFY(lines.contains("PASS Pellwin-Klicks (CC0) sind im Paket"));
    QVERIFY2(lines.last().startsWith("SELFTEST PASS "), o.out.constData());
    QVERIFY(!QFile::exists(data + QStringLiteral("/old.txt")));
}

void TestEntry::selfTestWithoutSoundServer()
{
    QTemporaryDir tmp(QStringLiteral("/tmp/quellix-st-XXXXXX"));
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APP_DATA"), data);
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + tmp.filePath(QStringLiteral("no-server")));
    // No language model either: the assistant's group has nothing to talk to.
    env.insert(QStringLiteral("APP_MODEL_URL"), QStringLiteral("http://127.0.0.1:9/v1"));
    const Outcome o = runQuellix({QStringLiteral("--selftest")}, env);
    const QList<QByteArray> lines = o.out.trimmed().split('\n');
    // What the computer lacks is told, with the reason, and fails nothing.
    QVERIFY2(lines.contains("SKIP Lautstärke: kein Tonserver erreichbar (PulseAudio oder PipeWire)"), o.out.constData());
    QVERIFY(lines.contains("SKIP Audio-Prozessliste: kein Tonserver erreichbar"));
    QVERIFY(!std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains("Lautstärke lesen"); }));
    const auto assistant = std::find_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("SKIP Assistent: "); });
    QVERIFY2(assistant != lines.end(), o.out.constData());
    // The sentence alone: a capital, a full stop, no program value around it.
    QVERIFY2(QRegularExpression(QStringLiteral("^SKIP Assistent: [A-ZÄÖÜ][^()\"]*\\.$")).match(QString::fromUtf8(*assistant)).hasMatch(),
             assistant->constData());
    QVERIFY2(!std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("FAIL "); }),
             o.out.constData());
    QVERIFY2(lines.last().startsWith("SELFTEST PASS "), o.out.constData());
    QCOMPARE(o.status, 0);
}

void TestEntry::platformForTheSession_data()
{
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("plugin");
    QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray() << QByteArray(":0") << QByteArray();
    QTest::newRow("Wayland with XWayland") << QByteArray() << QByteArray("wayland") << QByteArray("wayland-0")
                                           << QByteArray(":0") << QByteArray("xcb");
    QTest::newRow("Wayland display alone marks the session") << QByteArray() << QByteArray() << QByteArray("wayland-0")
                                                             << QByteArray(":1") << QByteArray("xcb");
    QTest::newRow("Wayland without XWayland") << QByteArray() << QByteArray("wayland") << QByteArray("wayland-0")
                                              << QByteArray() << QByteArray();
    QTest::newRow("the user's choice wins") << QByteArray("wayland") << QByteArray("wayland") << QByteArray("wayland-0")
                                            << QByteArray(":0") << QByteArray();
}

void TestEntry::platformForTheSession()
{
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, plugin);
    auto arg = [](const QByteArray& v) { return v.isEmpty() ? nullptr : v.constData(); };
    const char* chosen = CommandLine::platformPlugin(arg(qpa), arg(session), arg(wayland), arg(display));
    QCOMPARE(QByteArray(chosen), plugin);
}

void TestEntry::printsWithoutStartingAnything_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")}
                          << QStringLiteral("^Aufruf: quellix \\[Option\\]\n(.|\n)*--hook (.|\n)*--selftest (.|\n)*APP_DATA ");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringLiteral("^Quellix \\d+\\.\\d+\\.\\d+\n$");
    QTest::newRow("help wins over the self test") << QStringList{QStringLiteral("--selftest"), QStringLiteral("--help")}
                                                  << QStringLiteral("^Aufruf: ");
}

void TestEntry::printsWithoutStartingAnything()
{
    QFETCH(QStringList, args);
    QFETCH(QString, pattern);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    env.remove(QStringLiteral("DISPLAY")); // no display needed either
    const Outcome o = runQuellix(args, env);
    QCOMPARE(o.status, 0);
    QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(o.out)).hasMatch(), o.out.constData());
    QVERIFY2(!o.err.contains("libquellix_gui") && !o.err.contains("libQt6Gui"), "printing loaded the GUI library");
    QVERIFY(!QFileInfo::exists(Paths::dataDirectory()));
}

void TestEntry::withoutDisplayOneLineAndStatus1_data()
{
    QTest::addColumn<QString>("display");
    QTest::newRow("no display at all") << QString();
    QTest::newRow("a display that does not answer") << QStringLiteral(":987");
}

void TestEntry::withoutDisplayOneLineAndStatus1()
{
    QFETCH(QString, display);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    const Outcome o = runQuellix({}, env);
    QCOMPARE(o.status, 1); // an ordinary exit, no abort and core dump
    QCOMPARE(o.out, QByteArray());
    QCOMPARE(o.err, QByteArray(CommandLine::noDisplayText) + '\n');
}

void TestEntry::startLoadsNoNetworkNorArchiveLibrary()
{
    setUpUser({QStringLiteral("island"), QStringLiteral("agent")});
    QTemporaryDir logs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logs.filePath(QStringLiteral("ld")));
    QProcess* app = startApplication(this, env);
    QVERIFY(app->waitForStarted());
    // Started: it holds the lock and serves the agent socket.
    SingleInstance probe;
    QTRY_VERIFY_WITH_TIMEOUT(probe.otherCopyIsRunning(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(UnixSocket::probe(agentSocket(), 1), UnixSocket::Probe::live, patience);
    QTRY_VERIFY_WITH_TIMEOUT(started(), patience);
    const qint64 pid = app->processId();
    quit(app);
    QFile log(logs.filePath(QStringLiteral("ld.%1").arg(pid)));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray loaded = log.readAll();
    QVERIFY(loaded.contains("libquellix_gui"));
    for (const char* library : {"libQt6Network", "libquellix_net", "libzip", "libquellix_zip", "libkrb5", "libproxy", "libcrypto",
                                "libssl", "libsodium", "libquellix_sign", "libquellix_recording", "libavcodec", "libquellix_eds", "libecal",
                                "libquellix_vosk", "libQt6WebSockets", "libquellix_pipewire", "libpipewire", "libQt6Sql",
                                "libquellix_sqlite"})
        QVERIFY2(!loaded.contains(library), library);
}

void TestEntry::staleSettingsLockDoesNotHoldUpTheStart()
{
    setUpUser({QStringLiteral("agent")});
    // A kill during a save leaves an empty lock beside the settings file.
    QFile lock(Defaults(Prefs::suiteName()).filePath() + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    QProcess* app = startApplication(this);
    QVERIFY(app->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(UnixSocket::probe(agentSocket(), 1), UnixSocket::Probe::live, patience);
    QTRY_VERIFY_WITH_TIMEOUT(started(), patience);
    // A prompt is answered at once by a main thread that runs; one stuck
    // behind the lock leaves the hook to give up after 2 s.
    QElapsedTimer clock;
    clock.start();
    const Outcome hook = runQuellix({QStringLiteral("--hook")}, QProcessEnvironment::systemEnvironment(),
                                    R"({"hook_event_name":"UserPromptSubmit","session_id":"s","prompt":"hallo"})");
    const qint64 waited = clock.elapsed();
    quit(app);
    QCOMPARE(hook.status, 0);
    QVERIFY2(waited < 1500, qPrintable(QStringLiteral("the hook waited %1 ms").arg(waited)));
    QVERIFY(!lock.exists());
}

void TestEntry::aQuittingCopyHoldsItsLockUntilTheLastSave()
{
    // Only what setup wrote is in the file, as after a first start that
    // could write nothing: what the copy sets as it starts is new. (A file
    // an earlier copy had written whole would leave it nothing to save, and
    // it may then rightly let go of the lock before it ends.)
    QVERIFY(!QFile::exists(Defaults(Prefs::suiteName()).filePath()) || QFile::remove(Defaults(Prefs::suiteName()).filePath()));
    setUpUser({QStringLiteral("agent")});
    // Another writer holds the settings from before the start: every save of
    // the copy waits for it and gives up, so what the copy set is still to be
    // written as it quits, at its very end.
    const QByteArray settingsLock = QFile::encodeName(Defaults(Prefs::suiteName()).filePath() + QStringLiteral(".lock"));
    const int held = ::open(settingsLock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([&] {
        ::unlink(settingsLock.constData());
        ::close(held);
    });
    QVERIFY(::flock(held, LOCK_EX) == 0);
    QProcess* app = startApplication(this);
    QVERIFY(app->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(started(), patience);
    app->terminate();
    // Until the copy has ended, its last save still to come, a second start
    // finds it running.
    SingleInstance probe;
    QElapsedTimer clock;
    clock.start();
    while (!app->waitForFinished(20)) {
        QVERIFY2(probe.otherCopyIsRunning(), "the lock went before the last save");
        QVERIFY(clock.elapsed() < patience);
    }
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
}

void TestEntry::settingsThatAreNoFileAreLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to /dev/zero") << "zero";
}

void TestEntry::settingsThatAreNoFileAreLeftAlone()
{
    QFETCH(QString, kind);
    const QString settings = Defaults::directory() + QLatin1Char('/') + Prefs::suiteName() + QStringLiteral(".json");
    QFile::remove(settings);
    QDir(settings).removeRecursively();
    QVERIFY(QDir().mkpath(Defaults::directory()));
    const QByteArray native = QFile::encodeName(settings);
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(settings));
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settings));
    const auto cleanUp = qScopeGuard([&settings] {
        QFile::remove(settings);
        QDir(settings).removeRecursively();
    });

    QProcess* app = startApplication(this);
    QVERIFY(app->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(started(), patience);
    quit(app);
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
    // The user is told, in German, which file and that nothing is written there.
    const QString err = QString::fromUtf8(app->readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("Die Einstellungen in «") + settings + QStringLiteral("» lassen sich nicht lesen.")),
             qPrintable(err));
    struct stat info {};
    QCOMPARE(::lstat(native.constData(), &info), 0);
    if (kind == QLatin1String("fifo"))
        QVERIFY(S_ISFIFO(info.st_mode));
    else if (kind == QLatin1String("folder"))
        QVERIFY(S_ISDIR(info.st_mode) && QDir(settings).isEmpty());
    else
        QVERIFY(S_ISLNK(info.st_mode));
}

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
