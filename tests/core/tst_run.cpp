#include "core/background_work.h"
#include "core/defaults.h"
#include "core/run.h"
#include "core/single_instance.h"
#include "support/patience.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}
} // namespace

class TestRun final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void results_data();
    void results();
    void locale_data();
    void locale();
    void timeoutEndsTheWholeGroup();
    void noDescriptorLeaks();
    void aChildReadsWhatItIsHanded();
    void asyncMatchesSync();
    void longChildrenLeaveTheGlobalPoolFree();
    void scriptIsNotAvailable();
    void aQuitThatLeavesWorkBehindKeepsTheSettings();
    // Last: the program is ending from here on.
    void quitEndsChildrenAndBoundsTheWait();
};

void TestRun::results_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");

    QTest::newRow("echo, output untrimmed") << "/bin/echo" << QStringList{"a", "b"} << 0 << "a b\n";
    QTest::newRow("argument with blanks and quotes stays whole")
        << "/bin/sh" << QStringList{"-c", "printf '%s|' \"$@\"", "sh", "x y", "\"q\" $HOME"} << 0
        << "x y|\"q\" $HOME|";
    QTest::newRow("status passed through") << "/bin/sh" << QStringList{"-c", "echo drei; exit 3"} << 3 << "drei\n";
    QTest::newRow("standard error discarded") << "/bin/sh" << QStringList{"-c", "echo nein >&2; exit 1"} << 1 << "";
    QTest::newRow("invalid UTF-8 replaced")
        << "/usr/bin/printf" << QStringList{"a\\377b"} << 0 << QStringLiteral("a\uFFFDb");
    QTest::newRow("stdin is empty") << "/bin/cat" << QStringList{} << 0 << "";
    QTest::newRow("missing program") << "/nonexistent/tool" << QStringList{} << -1 << "";
    QTest::newRow("not executable") << "/etc/hostname" << QStringList{} << -1 << "";
}

void TestRun::results()
{
    QFETCH(QString, path);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    const Run::Result r = Run::program(path, args, 5, Run::Locale::user);
    QCOMPARE(r.status, status);
    QCOMPARE(r.output, output);
}

void TestRun::locale_data()
{
    QTest::addColumn<Run::Locale>("locale");
    QTest::addColumn<QString>("seen");
    // LC_ALL, LANGUAGE, LANG and one other variable, as the child sees them.
    QTest::newRow("a child whose output is read") << Run::Locale::c << "C||de_CH.UTF-8|bleibt";
    QTest::newRow("a child that speaks to the user") << Run::Locale::user << "|de_CH:de|de_CH.UTF-8|bleibt";
}

void TestRun::locale()
{
    QFETCH(Run::Locale, locale);
    QFETCH(QString, seen);
    qunsetenv("LC_ALL");
    qputenv("LANGUAGE", "de_CH:de");
    qputenv("LANG", "de_CH.UTF-8");
    qputenv("QUELLIX_RUN_PROBE", "bleibt");
    const Run::Result r = Run::program(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s|%s|%s|%s' \"$LC_ALL\" \"$LANGUAGE\" \"$LANG\" \"$QUELLIX_RUN_PROBE\"")},
        5, locale);
    QCOMPARE(r.output, seen);
}

void TestRun::timeoutEndsTheWholeGroup()
{
    QTemporaryDir tmp;
    const QString pidFile = tmp.filePath(QStringLiteral("grandchild"));
    // The shell starts a grandchild that would outlive a plain kill of the shell.
    QElapsedTimer clock;
    clock.start();
    const Run::Result r = Run::program(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $! > \"$1\"; wait"),
                                    QStringLiteral("sh"), pidFile},
        0.5, Run::Locale::user);
    QCOMPARE(r.status, -2);
    QVERIFY(r.output.isEmpty());
    QVERIFY(clock.elapsed() < 5000);
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t grandchild = f.readAll().trimmed().toInt();
    QVERIFY(grandchild > 0);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(grandchild, 0) != 0, patience);
}

void TestRun::noDescriptorLeaks()
{
    // A descriptor opened without close-on-exec must not reach the child.
    const int fd = ::open("/dev/null", O_RDONLY);
    QVERIFY(fd >= 0);
    const int before = openDescriptors();
    const Run::Result r = Run::program(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), QStringLiteral("ls /proc/self/fd | wc -l")}, 5,
                                       Run::Locale::user);
    QCOMPARE(r.status, 0);
    // 0, 1, 2 and the descriptor ls uses to read the folder.
    QVERIFY2(r.output.trimmed().toInt() <= 4, qPrintable(r.output));
    QCOMPARE(openDescriptors(), before);
    ::close(fd);
    for (int i = 0; i < 20; ++i)
        Run::program(QStringLiteral("/bin/sleep"), {QStringLiteral("5")}, 0.05, Run::Locale::user);
    QCOMPARE(openDescriptors(), before - 1);
}

void TestRun::aChildReadsWhatItIsHanded()
{
    // Bytes of every value (a picture's), through standard input and back
    // unchanged; our end of the pipe is the caller's alone. (Less than a
    // pipe holds: written before anything is read.)
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i)
        bytes.append(char(i * 7 % 256));
    const int before = openDescriptors();
    int input = -1;
    const std::optional<Run::Child> child = Run::spawn(QStringLiteral("/bin/cat"), {}, std::nullopt, false, nullptr, &input);
    QVERIFY(child && input >= 0);
    QVERIFY(::fcntl(input, F_GETFD) & FD_CLOEXEC);
    QCOMPARE(::write(input, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(input);
    QByteArray back;
    char buffer[65536];
    for (ssize_t n; (n = ::read(child->out, buffer, sizeof buffer)) > 0;)
        back.append(buffer, n);
    ::close(child->out);
    int status = 0;
    QCOMPARE(::waitpid(child->pid, &status, 0), child->pid);
    QCOMPARE(Run::exitStatus(status), 0);
    QCOMPARE(back, bytes);
    QCOMPARE(openDescriptors(), before);
}

void TestRun::asyncMatchesSync()
{
    // The locale is passed on, too.
    const QStringList printLocale{QStringLiteral("-c"), QStringLiteral("echo \"$1 $LC_ALL\""), QStringLiteral("sh")};
    auto future = Run::async(QStringLiteral("/bin/sh"), printLocale + QStringList{QStringLiteral("x")}, 5, Run::Locale::c);
    future.waitForFinished();
    QCOMPARE(future.result().output, QStringLiteral("x C\n"));

    bool called = false;
    QObject context;
    Run::async(QStringLiteral("/bin/sh"), printLocale + QStringList{QStringLiteral("y")}, 5, Run::Locale::c, &context,
               [&](const Run::Result& r) {
        QCOMPARE(r.output, QStringLiteral("y C\n"));
        called = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(called, patience);
}

void TestRun::longChildrenLeaveTheGlobalPoolFree()
{
    // One processor: the global pool has one thread.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int before = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(before); });
    QObject context;
    std::optional<Run::Result> first;
    Run::async(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 60, Run::Locale::user, &context,
               [&](const Run::Result& r) { first = r; });
    QFuture<Run::Result> second = Run::async(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 60, Run::Locale::user);
    QFuture<int> work = QtConcurrent::run([] { return 7; });
    QTRY_VERIFY_WITH_TIMEOUT(work.isFinished(), patience);
    QCOMPARE(work.result(), 7);
    QVERIFY(!first && !second.isFinished());
    // Both still sleep; the last test ends them.
}

void TestRun::quitEndsChildrenAndBoundsTheWait()
{
    QTemporaryDir tmp;
    const QString deafStarted = tmp.filePath(QStringLiteral("deaf"));
    const QString poolStarted = tmp.filePath(QStringLiteral("pool"));
    // Children waited for on Run's threads and on a worker of the global
    // pool; one ignores SIGTERM, as its sleep does.
    QFuture<Run::Result> deaf = Run::async(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("trap '' TERM; touch \"$1\"; sleep 30"), QStringLiteral("sh"), deafStarted}, 60,
        Run::Locale::user);
    QFuture<Run::Result> onPool = QtConcurrent::run([poolStarted] {
        return Run::program(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("touch \"$1\"; exec sleep 30"), QStringLiteral("sh"), poolStarted}, 60,
                            Run::Locale::user);
    });
    QSemaphore stuck;
    QThreadPool::globalInstance()->start([&stuck] { stuck.acquire(); });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(deafStarted) && QFileInfo::exists(poolStarted), patience);

    // A worker that does not end is not waited for without end.
    QVERIFY(!BackgroundWork::settle(300));
    QCOMPARE(deaf.result().status, 128 + SIGKILL);
    QCOMPARE(onPool.result().status, 128 + SIGTERM);
    stuck.release();
    QVERIFY(BackgroundWork::settle(patience));
    // From now on nothing starts.
    QCOMPARE(Run::program(QStringLiteral("/bin/echo"), {QStringLiteral("x")}, 5, Run::Locale::user).status, -1);
}

void TestRun::scriptIsNotAvailable()
{
    const Script::Result r = Script::run(QStringLiteral("return 1"), 0);
    QVERIFY(!r.ok());
    QCOMPARE(r.failure->kind, Script::Failure::Kind::failed);
    QVERIFY(r.failure->description().contains(QStringLiteral("nicht verfügbar")));
    QVERIFY(Script::wrapped(QStringLiteral("x"), -5).startsWith(QStringLiteral("with timeout of 1 seconds\n")));
}

void TestRun::aQuitThatLeavesWorkBehindKeepsTheSettings()
{
    const QString suite = QStringLiteral("tst.run.quit");
    const QString key = QStringLiteral("windows.settings.frame");
    if (qEnvironmentVariableIsSet("QUELLIX_QUIT_HELPER")) {
        // The program at its end: a window's place set as it closed, not
        // written yet (the event loop is over), the instance lock held, and
        // a worker that outlasts the patience.
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        SingleInstance instance;
        if (!instance.tryAcquire())
            std::_Exit(3);
        instance.holdUntilExit();
        Defaults store(suite);
        store.set(key, QByteArray("wo es war"));
        QSemaphore never;
        QThreadPool::globalInstance()->start([&never] { never.tryAcquire(1, 60'000); });
        BackgroundWork::endProgram(7, 200);
        std::_Exit(1); // the worker still runs: never reached
    }
    Defaults(suite).removeAll();
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELLIX_QUIT_HELPER"), QStringLiteral("1"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("aQuitThatLeavesWorkBehindKeepsTheSettings")});
    QVERIFY(helper.waitForFinished(patience));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 7);
    QFile file(Defaults::directory() + QLatin1Char('/') + suite + QStringLiteral(".json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto values = TypedJson::decodeMap(file.readAll());
    QVERIFY(values);
    QCOMPARE(values->value(key), QVariant(QByteArray("wo es war")));
}

QTEST_GUILESS_MAIN(TestRun)
#include "tst_run.moc"
