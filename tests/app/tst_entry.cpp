// The executable's modes, driven from outside as the agent and CI run them.

#include "diagnostics/self_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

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
    if (!p.waitForFinished(60'000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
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
    void selfTestRunsAndReports();
    void selfTestWithoutSoundServer();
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
    QVERIFY(o.err.contains("libQt6Core"));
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
    QTest::newRow("unset") << "unset";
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
    if (kind == QLatin1String("unset")) {
        env.remove(QStringLiteral("APP_DATA"));
    } else if (kind == QLatin1String("dotdot")) {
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
    const Outcome o = runQuellix({QStringLiteral("--selftest")}, env);
    QCOMPARE(o.status, 1);
    const QList<QByteArray> lines = o.out.trimmed().split('\n');
    QVERIFY2(lines.contains("FAIL Lautstärke lesen: kein Ausgabegerät"), o.out.constData());
    QVERIFY(!std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains("(gleich) setzen"); }));
    QVERIFY(lines.contains("PASS Audio-Prozessliste lesbar"));
    QVERIFY(lines.last().startsWith("SELFTEST FAIL"));
}

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
