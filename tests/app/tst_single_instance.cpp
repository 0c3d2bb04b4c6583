// One copy per user: copies started together leave exactly one running, and a
// copy that finds the other gone takes over.

#include "early_start.h"
#include "core/paths.h"
#include "core/single_instance.h"
#include "core/unix_socket.h"
#include "features/agent/service/agent_server.h"
#include "set_up_user.h"
#include "support/patience.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const QString binary = QStringLiteral(QUELLIX_BIN_DIR "/quellix");

QProcess* startCopy(QObject* parent, QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    auto* p = new QProcess(parent);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->start(binary, {});
    return p;
}

struct stat statOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

/// Environment without a session runtime folder, with `temp` as the
/// temporary folder.
void withoutRuntimeFolder(const QString& temp)
{
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
}

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

int running(const QList<QProcess*>& copies)
{
    int n = 0;
    for (QProcess* p : copies)
        n += p->state() != QProcess::NotRunning;
    return n;
}
} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lockIsExclusive();
    void silentClientsLeaveRoomForAnAction();
    void copiesStartedTogetherLeaveOne();
    void waitingCopyTakesOverWhenTheOtherQuits();
    void fallbackFolderIsPrivate();
    void foreignRuntimeFolderIsRefused_data();
    void foreignRuntimeFolderIsRefused();
    void copyWithAnotherRuntimeFolderHandsOver();
    void earlyClaimKeepsTheSocketFromASecondCopy();
    void sentenceSaysWhyItDidNotArrive_data();
    void sentenceSaysWhyItDidNotArrive();
    void aListAskedForIsNoError_data();
    void aListAskedForIsNoError();
    void aQuittingCopyHoldsTheLockUntilItsSettingsAreWritten();
    void theHoldersVerdictEndsTheCommand_data();
    void theHoldersVerdictEndsTheCommand();

private:
    QByteArray m_runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray m_temp = qgetenv("TMPDIR");
    void restoreEnvironment()
    {
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        if (m_temp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_temp);
    }
};

void TestSingleInstance::lockIsExclusive()
{
    SingleInstance a;
    QVERIFY(!a.otherCopyIsRunning());
    QVERIFY(a.tryAcquire());
    SingleInstance b;
    QVERIFY(b.otherCopyIsRunning());
    QVERIFY(!b.tryAcquire());
    bool asked = false;
    connect(&a, &SingleInstance::activationRequested, this, [&] { asked = true; });
    // The kernel accepts the connection before the holder's event loop runs.
    QCOMPARE(b.activateOther(), SingleInstance::Handed::taken);
    QTRY_VERIFY_WITH_TIMEOUT(asked, patience);

    // Actions by name; a name that is not one plain word never leaves.
    QStringList actions;
    connect(&a, &SingleInstance::actionRequested, this, [&](const QString& name) { actions << name; });
    QCOMPARE(SingleInstance::sendAction(QStringLiteral("toggleIsland")), SingleInstance::Handed::taken);
    QCOMPARE(SingleInstance::sendAction(QStringLiteral("clipboard")), SingleInstance::Handed::taken);
    QTRY_COMPARE_WITH_TIMEOUT(actions, (QStringList{"toggleIsland", "clipboard"}), patience);
    QCOMPARE(SingleInstance::sendAction(QString()), SingleInstance::Handed::refused);
    QCOMPARE(SingleInstance::sendAction(QString(SingleInstance::maxActionName + 1, u'a')), SingleInstance::Handed::refused);
    QCOMPARE(SingleInstance::sendAction(QStringLiteral("grün")), SingleInstance::Handed::refused);
    QCOMPARE(SingleInstance::sendAction(QStringLiteral("two words")), SingleInstance::Handed::refused);
}

void TestSingleInstance::silentClientsLeaveRoomForAnAction()
{
    // Clients of this user that connect and say nothing: the holder reads a
    // few at a time and lets the silent ones go, so they cost it neither its
    // descriptors nor its actions.
    SingleInstance holder;
    QVERIFY(holder.tryAcquire());
    QStringList actions;
    connect(&holder, &SingleInstance::actionRequested, this, [&](const QString& name) { actions << name; });
    const auto path = UnixSocket::address(SingleInstance::runtimeDirectory() + QStringLiteral("/activate.sock"));
    QVERIFY(path);
    const int base = openDescriptors();
    QList<int> silent;
    // The holder makes room as it lets silent ones go; one that never does
    // fails here with what it let in, not at the test runner's time-out.
    const QDeadlineTimer ceiling(60'000);
    while (silent.size() < 100) {
        if (ceiling.hasExpired())
            QFAIL(qPrintable(QStringLiteral("the holder took %1 of 100 silent clients in 60 s and made no room for more")
                                 .arg(silent.size())));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*path), sizeof *path) == 0)
            silent.append(fd);
        else
            ::close(fd); // the queue is full until the holder makes room
        QCoreApplication::processEvents();
    }
    // Our ends of the connections, and on the holder's side what it reads.
    QVERIFY2(openDescriptors() - base - silent.size() <= SingleInstance::mostReading,
             qPrintable(QString::number(openDescriptors() - base - silent.size())));

    // Sent from another thread, as from another process: this one runs the
    // holder.
    std::atomic<bool> sent{false};
    std::thread sender([&sent] {
        sent = SingleInstance::sendAction(QStringLiteral("clipboard"), 2000) == SingleInstance::Handed::taken;
    });
    QTRY_COMPARE_WITH_TIMEOUT(actions, QStringList{QStringLiteral("clipboard")}, patience);
    sender.join();
    QVERIFY(sent);
    for (int fd : std::as_const(silent))
        ::close(fd);
}

void TestSingleInstance::copiesStartedTogetherLeaveOne()
{
    QList<QProcess*> copies;
    for (int i = 0; i < 4; ++i)
        copies << startCopy(this);
    for (QProcess* p : copies)
        QVERIFY(p->waitForStarted());
    // The losers give up after about 1.5 s; the one left holds the lock and
    // answers on its socket (a name it does not know, which it ignores).
    QTRY_COMPARE_WITH_TIMEOUT(running(copies), 1, patience);
    QTRY_VERIFY_WITH_TIMEOUT(SingleInstance::sendAction(QStringLiteral("keinName")) == SingleInstance::Handed::taken,
                             patience);
    QCOMPARE(running(copies), 1);
    for (QProcess* p : copies) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate(); // SIGTERM ends it through the normal quit path
            QVERIFY(p->waitForFinished(5000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }
}

void TestSingleInstance::waitingCopyTakesOverWhenTheOtherQuits()
{
    QProcess* first = startCopy(this);
    QVERIFY(first->waitForStarted());
    SingleInstance probe;
    QTRY_VERIFY_WITH_TIMEOUT(probe.otherCopyIsRunning(), patience);
    QProcess* second = startCopy(this);
    QVERIFY(second->waitForStarted());
    // Into its 1.5 s of looking again (only pacing: ended sooner, the
    // second copy would start as the only one).
    QTest::qWait(500);
    first->terminate();
    QVERIFY(first->waitForFinished(5000));
    // The second copy took the lock over: it answers on the socket, as
    // only the holder does (one that gave up would have ended instead).
    QTRY_VERIFY_WITH_TIMEOUT(SingleInstance::sendAction(QStringLiteral("keinName")) == SingleInstance::Handed::taken,
                             patience);
    QCOMPARE(second->state(), QProcess::Running);
    second->terminate();
    QVERIFY(second->waitForFinished(5000));
}

void TestSingleInstance::fallbackFolderIsPrivate()
{
    QTemporaryDir temp;
    withoutRuntimeFolder(temp.path());
    const QString expected = temp.path() + QStringLiteral("/quellix-%1/ch.tarnwick.quellix").arg(::geteuid());
    QCOMPARE(SingleInstance::runtimeDirectory(), expected);
    QCOMPARE(statOf(QFileInfo(expected).path()).st_mode & 07777, mode_t(0700));
    QCOMPARE(statOf(expected).st_mode & 07777, mode_t(0700));
    restoreEnvironment();
}

void TestSingleInstance::foreignRuntimeFolderIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("made first by another user") << "foreign";
    QTest::newRow("a link to a folder of ours") << "link";
    QTest::newRow("a file") << "file";
}

void TestSingleInstance::foreignRuntimeFolderIsRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir temp;
    const QString planted = temp.path() + QStringLiteral("/quellix-%1").arg(::geteuid());
    if (kind == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("handing a folder to another user needs root");
        QVERIFY(::mkdir(QFile::encodeName(planted).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(planted).constData(), 0777) == 0);
        QVERIFY(::chown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(temp.path() + QStringLiteral("/elsewhere")));
        QVERIFY(QFile::link(temp.path() + QStringLiteral("/elsewhere"), planted));
    } else {
        QFile file(planted);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const struct stat before = statOf(planted);
    withoutRuntimeFolder(temp.path());

    const QString used = SingleInstance::runtimeDirectory();
    QVERIFY(!used.isEmpty());
    QVERIFY2(!used.startsWith(planted), qPrintable(used));
    QCOMPARE(statOf(used).st_uid, ::geteuid());
    QCOMPARE(statOf(used).st_mode & 07777, mode_t(0700));
    // The start is not blocked, and what was planted is left as it was.
    SingleInstance instance;
    QVERIFY(instance.tryAcquire());
    const struct stat after = statOf(planted);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
    QVERIFY(!QFileInfo::exists(planted + QStringLiteral("/ch.tarnwick.quellix")));
    restoreEnvironment();
}

void TestSingleInstance::copyWithAnotherRuntimeFolderHandsOver()
{
    setUpUser({QStringLiteral("agent")});
    const QString socket = Paths::dataFile(QStringLiteral("agent.sock"));
    QTemporaryDir other;
    QVERIFY(::chmod(QFile::encodeName(other.path()).constData(), 0700) == 0);

    QProcess* first = startCopy(this);
    QVERIFY(first->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(UnixSocket::probe(socket, 1), UnixSocket::Probe::live, patience);
    const ino_t served = statOf(socket).st_ino;

    // Started from a shell without the session's runtime folder: the lock
    // lies elsewhere, but the same data folder is served already.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), other.path());
    QProcess* second = startCopy(this, env);
    QVERIFY(second->waitForStarted());
    QVERIFY(second->waitForFinished(10'000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(statOf(socket).st_ino, served);
    QCOMPARE(UnixSocket::probe(socket, 1), UnixSocket::Probe::live);
    first->terminate();
    QVERIFY(first->waitForFinished(5000));
}

void TestSingleInstance::earlyClaimKeepsTheSocketFromASecondCopy()
{
    // What the executable does first: the lock, then the agent socket.
    setUpUser({QStringLiteral("agent")});
    const QString socket = Paths::dataFile(QStringLiteral("agent.sock"));
    QVERIFY(quellix_claim_start());
    QCOMPARE(UnixSocket::probe(socket, 1), UnixSocket::Probe::live);
    const ino_t bound = statOf(socket).st_ino;
    // The holder takes the claim over: the socket that answers is its own.
    SingleInstance holder({socket});
    QVERIFY(holder.tryAcquire());
    bool asked = false;
    connect(&holder, &SingleInstance::activationRequested, this, [&] { asked = true; });

    QProcess* second = startCopy(this);
    QVERIFY(second->waitForStarted());
    QVERIFY(second->waitForFinished(10'000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(asked, patience);
    QCOMPARE(statOf(socket).st_ino, bound);
    QCOMPARE(UnixSocket::probe(socket, 1), UnixSocket::Probe::live);

    AgentServer::releaseEarly();
    QVERIFY(!QFileInfo::exists(socket));
}

void TestSingleInstance::sentenceSaysWhyItDidNotArrive_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("socket");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    const QStringList action{QStringLiteral("--action"), QStringLiteral("grid")};
    const QString notRunning = QStringLiteral("Quellix läuft nicht: die Aktion braucht die laufende Kopie.\n");
    QTest::newRow("no copy") << action << "none" << 1 << notRunning;
    QTest::newRow("a socket file nobody listens on") << action << "stale" << 1 << notRunning;
    QTest::newRow("a copy whose queue stays full")
        << action << "full" << 1
        << QStringLiteral("Quellix antwortet gerade nicht: die Aktion kam nicht an. Bitte gleich noch einmal versuchen.\n");
    QTest::newRow("a copy whose queue takes it") << action << "listening" << 0 << QString();
    // A second start while the lock is held hands over and ends either way.
    QTest::newRow("second start, queue full")
        << QStringList() << "full" << 0
        << QStringLiteral("Quellix antwortet gerade nicht: die laufende Kopie kommt nicht nach vorn.\n");
    QTest::newRow("second start, queue takes it") << QStringList() << "listening" << 0 << QString();
}

void TestSingleInstance::sentenceSaysWhyItDidNotArrive()
{
    QFETCH(QStringList, args);
    QFETCH(QString, socket);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir runtime;
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
    const QString folder = runtime.path() + QStringLiteral("/ch.tarnwick.quellix");
    QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0700) == 0);
    const auto address = UnixSocket::address(folder + QStringLiteral("/activate.sock"));
    QVERIFY(address);
    QList<int> held;
    const auto closeAll = qScopeGuard([&held] {
        for (int fd : std::as_const(held))
            ::close(fd);
    });
    if (socket != QLatin1String("none")) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0);
        // A copy that is there but never accepts: its queue takes a few, then
        // none.
        QVERIFY(::listen(listener, socket == QLatin1String("full") ? 0 : 4) == 0);
        held.append(listener);
        if (socket == QLatin1String("stale"))
            ::close(held.takeLast());
        while (socket == QLatin1String("full")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            held.append(fd);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
                break;
        }
    }
    if (args.isEmpty()) {
        // The running copy's lock.
        const int lock = ::open(QFile::encodeName(folder + QStringLiteral("/instance.lock")).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
        held.append(lock);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess action;
    action.setProcessEnvironment(env);
    action.start(binary, args);
    QVERIFY(action.waitForFinished(10'000));
    QCOMPARE(action.exitStatus(), QProcess::NormalExit);
    // What the user reads, without the program's log.
    QStringList lines = QString::fromUtf8(action.readAllStandardError()).split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("ch.tarnwick.")); });
    QCOMPARE(lines.join(QLatin1Char('\n')).trimmed(), said.trimmed());
    QCOMPARE(action.exitCode(), status);
}

void TestSingleInstance::aListAskedForIsNoError_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Without a name both commands list their names on standard output and
    // end well; an unknown name is the user's mistake and ends with 2.
    QTest::newRow("actions") << QStringList{QStringLiteral("--action")} << 0 << "Aufruf: quellix --action <Name>"
                             << QString();
    QTest::newRow("intents") << QStringList{QStringLiteral("--intent")} << 0 << "Aufruf: quellix --intent <Name>"
                             << QString();
    QTest::newRow("unknown action") << QStringList{QStringLiteral("--action"), QStringLiteral("nope")} << 2 << QString()
                                    << "Unbekannte Aktion «nope».";
}

void TestSingleInstance::aListAskedForIsNoError()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir runtime;
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(binary, args);
    QVERIFY(cli.waitForFinished(10'000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromUtf8(cli.readAllStandardOutput());
    QStringList errors = QString::fromUtf8(cli.readAllStandardError()).split(QLatin1Char('\n'));
    errors.removeIf([](const QString& line) { return line.startsWith(QLatin1String("ch.tarnwick.")); });
    const QString complained = errors.join(QLatin1Char('\n')).trimmed();
    QCOMPARE(cli.exitCode(), status);
    if (out.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.startsWith(out) && said.count(QLatin1Char('\n')) > 3, qPrintable(said));
    if (err.isEmpty())
        QVERIFY2(complained.isEmpty(), qPrintable(complained));
    else
        QVERIFY2(complained.startsWith(err) && complained.contains(QLatin1String("toggleIsland")), qPrintable(complained));
}

void TestSingleInstance::aQuittingCopyHoldsTheLockUntilItsSettingsAreWritten()
{
    // A runtime folder of its own: the lock a quitting copy holds is the
    // process's until it lets go of it.
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([this] { restoreEnvironment(); });
    const auto release = qScopeGuard([] { SingleInstance::releaseHeld(); });
    {
        SingleInstance quitting;
        QVERIFY(quitting.tryAcquire());
        QCOMPARE(SingleInstance::sendAction(QStringLiteral("keinName"), 500), SingleInstance::Handed::taken);
        quitting.holdUntilExit();
        // From the start of its quit it listens to nobody: a copy started
        // now is not handed over to one on its way out.
        QCOMPARE(SingleInstance::sendAction(QStringLiteral("keinName"), 500), SingleInstance::Handed::nobody);
    }
    SingleInstance second;
    QVERIFY(second.otherCopyIsRunning());
    QVERIFY(!second.tryAcquire());
    // Its settings written, the quitting copy lets go: the new one runs.
    SingleInstance::releaseHeld();
    QVERIFY(!second.otherCopyIsRunning());
    QVERIFY(second.tryAcquire());
}

void TestSingleInstance::theHoldersVerdictEndsTheCommand_data()
{
    QTest::addColumn<QString>("declined");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("runs") << QString() << 0 << QString();
    QTest::newRow("does nothing") << QStringLiteral("Aktion «grid» gehört zu einer ausgeschalteten Funktion.") << 1
                                  << QStringLiteral("Aktion «grid» gehört zu einer ausgeschalteten Funktion.");
    // The holder's words reach the terminal as text only.
    QTest::newRow("reason with an escape sequence") << QStringLiteral("Aus\x1b]0;Titel\x07") << 1 << QStringLiteral("Aus␛]0;Titel␇");
}

void TestSingleInstance::theHoldersVerdictEndsTheCommand()
{
    QFETCH(QString, declined);
    QFETCH(int, status);
    QFETCH(QString, said);
    SingleInstance holder;
    QVERIFY(holder.tryAcquire());
    QStringList asked;
    connect(&holder, &SingleInstance::actionRequested, this, [&](const QString& name, SingleInstance::ActionVerdict* verdict) {
        asked << name;
        verdict->declined = declined;
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess action;
    action.setProcessEnvironment(env);
    action.start(binary, {QStringLiteral("--action"), QStringLiteral("grid")});
    // This process is the holder: its event loop runs while the command waits.
    QTRY_COMPARE_WITH_TIMEOUT(action.state(), QProcess::NotRunning, patience);
    QCOMPARE(asked, QStringList{QStringLiteral("grid")});
    QCOMPARE(action.exitStatus(), QProcess::NormalExit);
    QStringList lines = QString::fromUtf8(action.readAllStandardError()).split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("ch.tarnwick.")); });
    QCOMPARE(lines.join(QLatin1Char('\n')).trimmed(), said);
    QCOMPARE(action.exitCode(), status);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
