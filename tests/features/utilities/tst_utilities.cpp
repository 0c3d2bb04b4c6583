#include "utilities_fixture.h"

#include "../clipboard/clipboard_fixture.h"

#include "core/prefs.h"
#include "features/devbar/dev_status.h"
#include "features/utilities/link_actions.h"
#include "features/utilities/link_cleaner_service.h"
#include "features/utilities/link_settings.h"
#include "features/utilities/ocr_settings.h"
#include "features/utilities/process_settings.h"
#include "features/utilities/process_tools.h"
#include "features/utilities/scratchpad.h"
#include "features/utilities/scratchpad_settings.h"
#include "features/utilities/scratchpad_view.h"
#include "features/utilities/service/proc_reader.h"
#include "features/utilities/text_recognition.h"
#include "platform/fake/window_system_fake.h"
#include "support/patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Asked {
    QStringList titles;
    bool answer = true;
    Confirm confirm()
    {
        return [this](const QString& title, const QString&, const QString&) {
            titles.append(title);
            return answer;
        };
    }
};

ClientWindow window(quint32 id, qint64 pid, const QString& wmClass)
{
    ClientWindow w;
    w.id = id;
    w.pid = pid;
    w.wmClass = wmClass;
    return w;
}

ListeningPorts::Server serverOf(const ListenerProcess& p) { return {p.pid(), p.command(), p.port}; }

QMimeData* mime(const QString& text, const QHash<QString, QByteArray>& formats = {})
{
    auto* data = new QMimeData;
    data->setText(text);
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        data->setData(it.key(), it.value());
    return data;
}

struct PadFixture {
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    Asked asked;
    QStringList trashed;
    bool trashWorks = true;
    std::optional<QString> exportTo;
    QList<Toast> toasts;

    PadFixture()
    {
        SaveReport::resetForTesting();
        Toasts::setPresenter([this](const Toast& t, double) { toasts.append(t); });
    }
    ~PadFixture() { Toasts::setPresenter({}); }
    QString file() const { return dir.filePath(QStringLiteral("scratchpad.json")); }
    std::unique_ptr<Scratchpad> make()
    {
        return std::make_unique<Scratchpad>(Scratchpad::Parts{
            file(), dir.path(), [this] { return now; }, asked.confirm(), [this] { return exportTo; },
            [this](const QString& path) {
                if (!trashWorks)
                    return false;
                trashed.append(QFileInfo(path).fileName());
                return QFile::moveToTrash(path);
            }});
    }
    QJsonArray onDisk() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array() : QJsonArray();
    }
};

/// A tree laid out like /proc: socket tables and processes with their
/// descriptors.
struct FakeProc {
    QTemporaryDir root;

    QString path() const { return root.path(); }
    bool write(const QString& name, const QByteArray& text) const
    {
        QFile f(QDir(path()).filePath(name));
        return QDir(path()).mkpath(QFileInfo(f).path()) && f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    /// A table of /proc/net with its header line.
    bool table(const char* name, const QByteArray& rows) const
    {
        return write(QString::fromLatin1(name),
                     "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n" + rows);
    }
    /// A process started at pid × 10 ticks, its descriptors linked to `links`.
    bool process(int pid, const QByteArray& comm, const QList<QByteArray>& links, const QByteArray& cmdline = {}) const
    {
        const QString base = QString::number(pid);
        bool ok = QDir(path()).mkpath(base + QStringLiteral("/fd")) && write(base + QStringLiteral("/comm"), comm + '\n')
            && write(base + QStringLiteral("/stat"), QByteArray::number(pid) + " (" + comm + ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 "
                                                       + QByteArray::number(pid * 10) + " 0 0\n")
            && (cmdline.isEmpty() || write(base + QStringLiteral("/cmdline"), cmdline));
        for (qsizetype i = 0; i < links.size(); ++i)
            ok = ok && QFile::link(QString::fromLatin1(links.at(i)), QDir(path()).filePath(base + QStringLiteral("/fd/") + QString::number(i)));
        return ok;
    }
};

} // namespace

class TstUtilities final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void procReaderListsAndSignalsOnlyTheListedProcess()
    {
        ListenerProcess v4;
        ListenerProcess v6;
        QVERIFY(v4.start());
        QVERIFY(v6.start(0, QStringLiteral("::1")));
        const ProcReader::Listing listing = ProcReader::servers();
        QVERIFY(listing.servers.contains(serverOf(v4)));
        QVERIFY(listing.servers.contains(serverOf(v6)));
        const quint64 start = listing.startTimes.value(v4.pid());
        QVERIFY(start > 0);

        // A wrong start time, command or port is another process: spared.
        QCOMPARE(ProcReader::signalServer(serverOf(v4), start + 1, SIGTERM), ProcReader::Outcome::changed);
        auto renamed = serverOf(v4);
        renamed.command = QStringLiteral("other");
        QCOMPARE(ProcReader::signalServer(renamed, start, SIGTERM), ProcReader::Outcome::changed);
        auto moved = serverOf(v4);
        moved.port = v6.port;
        QCOMPARE(ProcReader::signalServer(moved, start, SIGTERM), ProcReader::Outcome::changed);
        QCOMPARE(v4.process.state(), QProcess::Running);

        const qint32 pid = v4.pid();
        QCOMPARE(ProcReader::signalServer(serverOf(v4), start, SIGTERM), ProcReader::Outcome::sent);
        QVERIFY(v4.process.waitForFinished(5000));
        QCOMPARE(ProcReader::signalProcess(pid, 0, SIGTERM), ProcReader::Outcome::changed);
    }

    void procReaderAgreesWithLsof()
    {
        const QString lsof = QStandardPaths::findExecutable(QStringLiteral("lsof"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")});
        if (lsof.isEmpty())
            QSKIP("needs lsof (scripts/install-deps.sh)");
        ListenerProcess v4, v6, dual, first, second;
        QVERIFY(v4.start());
        QVERIFY(v6.start(0, QStringLiteral("::1")));
        QVERIFY(dual.start(0, QStringLiteral("::")));
        QVERIFY(first.start(0, QStringLiteral("127.0.0.1"), true));
        QVERIFY(second.start(first.port, QStringLiteral("127.0.0.1"), true));
        const QSet<qint32> ours{v4.pid(), v6.pid(), dual.pid(), first.pid(), second.pid()};
        auto mine = [&ours](const QList<ListeningPorts::Server>& all) {
            QSet<ListeningPorts::Server> kept;
            for (const ListeningPorts::Server& s : all) {
                if (ours.contains(s.pid))
                    kept.insert(s);
            }
            return kept;
        };

        QProcess run;
        run.start(lsof, {QStringLiteral("-nP"), QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"), QStringLiteral("-Fpcn")});
        QVERIFY(run.waitForFinished(30000));
        const QSet<ListeningPorts::Server> told = mine(ListeningPorts::parse(QString::fromUtf8(run.readAllStandardOutput())));
        const QSet<ListeningPorts::Server> read = mine(ProcReader::servers().servers);
        QCOMPARE(read, told);
        // Both see each process of the shared port, and the dual-stack one once.
        QCOMPARE(read.size(), 5);
        QVERIFY(read.contains(serverOf(second)) && second.port == first.port);
    }

    void procReaderFindsListenersAmongThousandsOfDescriptors()
    {
        // This process holds 5,000 descriptors, so they are shared out over
        // the threads by number: listeners on the first, in the middle, at
        // the last, beside a hole, and one far above the rest.
        rlimit limit{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        const rlimit before = limit;
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 30000);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
        if (limit.rlim_cur < 6000)
            QSKIP("needs a descriptor limit of 6,000 or more");
        auto listener = [] {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof address;
            if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(s, 1) != 0
                || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0)
                return std::pair{s, qint64(0)};
            return std::pair{s, qint64(ntohs(address.sin_port))};
        };
        QList<int> fds;
        QSet<qint64> expected;
        auto keep = [&](std::pair<int, qint64> l) {
            fds.append(l.first);
            expected.insert(l.second);
        };
        keep(listener());
        while (fds.size() < 5000) {
            if (fds.size() == 2500) {
                keep(listener());
                ::close(fds.takeAt(fds.size() - 10)); // a hole just before it
            }
            fds.append(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        }
        keep(listener());
        const auto far = listener();
        const int farFd = int(limit.rlim_cur) - 1;
        QVERIFY(::dup2(far.first, farFd) == farFd);
        ::close(far.first);
        fds.append(farFd);
        expected.insert(far.second);
        QVERIFY(!expected.contains(0) && !fds.contains(-1));

        QSet<qint64> listed;
        const ProcReader::Listing listing = ProcReader::servers();
        for (const ListeningPorts::Server& s : listing.servers) {
            if (s.pid == qint32(::getpid()))
                listed.insert(s.port);
        }
        for (const int fd : std::as_const(fds))
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &before);
        QCOMPARE(listed, expected);
        QVERIFY(listing.startTimes.value(qint32(::getpid())) > 0);
    }

    void procReaderReadsATreeLaidOutLikeProc()
    {
        // Where the kernel's socket diagnostics do not answer for the tree,
        // its text tables do, and its fd folders are listed. 4711 holds 3,000
        // descriptors with its listener last; 4712 holds no socket; 4713 a
        // connected socket and the IPv6 listener.
        FakeProc proc;
        QVERIFY(proc.table("net/tcp", "   0: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 900001 1 0\n"
                                      "   1: 0100007F:1F40 0100007F:D2F0 01 00000000:00000000 00:00000000 00000000  1000        0 900003 1 0\n"));
        QVERIFY(proc.table("net/tcp6", "   0: 00000000000000000000000000000000:01BB 00000000000000000000000000000000:0000 0A "
                                       "00000000:00000000 00:00000000 00000000     0        0 900002 1\n"));
        QList<QByteArray> many(2999, QByteArrayLiteral("/dev/null"));
        many.append("socket:[900001]");
        QVERIFY(proc.process(4711, "my srv", many));
        QVERIFY(proc.process(4712, "bash", {"/dev/pts/0", "pipe:[12]"}));
        QVERIFY(proc.process(4713, "curl", {"socket:[900003]", "socket:[900002]"}));
        QVERIFY(QDir(proc.path()).mkpath(QStringLiteral("self")));

        const ProcReader::Listing listing = ProcReader::servers(proc.path());
        const QList<ListeningPorts::Server> expected{{4713, QStringLiteral("curl"), 443}, {4711, QStringLiteral("my srv"), 8000}};
        QCOMPARE(listing.servers, expected);
        QCOMPARE(listing.startTimes, (QHash<qint32, quint64>{{4711, 47110}, {4713, 47130}}));
    }

    void trayListsServersWithoutOutsideTools()
    {
        // The tray's server list is read from the kernel's tables, as the
        // port tools read them: no outside tool needed. It names a server as
        // the processes pane does (the kernel cuts comm to 15 characters)
        // and leaves out ports up to 1023.
        FakeProc proc;
        QVERIFY(proc.table("net/tcp", "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 900010 1 0\n"
                                      "   1: 00000000:01BB 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 900011 1 0\n"));
        QVERIFY(proc.table("net/tcp6", {}));
        QVERIFY(proc.process(4714, "sehr-langer-pro", {"socket:[900010]"},
                             QByteArray("/opt/bin/sehr-langer-programmname\0--port\0008080\0", 46)));
        QVERIFY(proc.process(4715, "nginx", {"socket:[900011]"}));
        const QList<ListeningPorts::Server> expected{{4714, QStringLiteral("sehr-langer-programmname"), 8080}};

        DevStatus status(DevStatus::Sources{Prefs::shared(), {}, {}, proc.path()});
        QSignalSpy changed(&status, &DevStatus::serversChanged);
        status.start();
        QVERIFY(changed.wait(patience));
        QCOMPARE(status.servers(), expected);
        QCOMPARE(ProcReader::commandName(4714, proc.path()), expected.constFirst().command);
        status.stop();
        QVERIFY(status.servers().isEmpty());
    }

    void neverSignalsInitOrItself_data()
    {
        QTest::addColumn<qint32>("pid");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
        QTest::newRow("init") << 1;
        QTest::newRow("own") << qint32(::getpid());
    }

    void neverSignalsInitOrItself()
    {
        QFETCH(qint32, pid);
        QCOMPARE(ProcReader::signalProcess(pid, 0, 0), ProcReader::Outcome::failed);
        QCOMPARE(ProcReader::signalServer({pid, QStringLiteral("x"), 80}, 0, 0), ProcReader::Outcome::failed);
    }

    void terminatesAfterConfirmAndSparesARestartedServer()
    {
        FakeWindowSystem windows;
        Asked asked;
        ProcessTools tools(windows, asked.confirm(), QCoreApplication::applicationPid(), [] { return ProcReader::servers(); });
        ListenerProcess first;
        QVERIFY(first.start());
        tools.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(tools.ports().contains(serverOf(first)), patience);

        asked.answer = false;
        tools.terminatePort(serverOf(first));
        QCOMPARE(asked.titles.constLast(), QStringLiteral("Server auf Port %1 beenden?").arg(first.port));
        QCOMPARE(tools.message(), std::nullopt);
        QCOMPARE(first.process.state(), QProcess::Running);

        // The same port, a new process: the listed one is gone.
        const ListeningPorts::Server listed = serverOf(first);
        first.process.kill();
        QVERIFY(first.process.waitForFinished(5000));
        ListenerProcess second;
        QVERIFY(second.start(listed.port));
        asked.answer = true;
        QSignalSpy settled(&tools, &ProcessTools::settled);
        tools.terminatePort(listed);
        QTRY_COMPARE_WITH_TIMEOUT(tools.message(),
                     std::optional<QString>(QStringLiteral("Dieser Server läuft nicht mehr unverändert. Bitte aktualisieren.")), patience);
        QCOMPARE(second.process.state(), QProcess::Running);

        tools.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(tools.ports().contains(serverOf(second)), patience);
        const ListeningPorts::Server ended = serverOf(second);
        tools.terminatePort(ended);
        QTRY_COMPARE_WITH_TIMEOUT(tools.message(), std::optional<QString>(QStringLiteral("Beenden angefordert.")), patience);
        QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!tools.ports().contains(ended), patience);
    }

    void newestListingWins()
    {
        FakeWindowSystem windows;
        Asked asked;
        QSemaphore gate;
        QAtomicInt calls = 0;
        const ListeningPorts::Server old{10, QStringLiteral("old"), 1};
        const ListeningPorts::Server fresh{11, QStringLiteral("new"), 2};
        ProcessTools tools(windows, asked.confirm(), 1, [&] {
            ProcReader::Listing l;
            if (calls.fetchAndAddOrdered(1) == 0) {
                gate.acquire();
                l.servers = {old};
            } else {
                l.servers = {fresh};
            }
            return l;
        });
        QSignalSpy settled(&tools, &ProcessTools::settled);
        tools.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(calls.loadAcquire(), 1, patience);
        tools.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, patience);
        QCOMPARE(tools.ports(), QList<ListeningPorts::Server>{fresh});
        gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 2, patience);
        QCOMPARE(tools.ports(), QList<ListeningPorts::Server>{fresh});
    }

    void appsComeFromTheWindowsAndQuitThroughThem()
    {
        FakeWindowSystem windows;
        const qint64 own = QCoreApplication::applicationPid();
        ClientWindow dialog = window(5, 300, QStringLiteral("Zoom"));
        dialog.transient = true;
        windows.windows = {window(1, 300, QStringLiteral("Zoom")), window(2, 301, QStringLiteral("arc")),
                           window(3, 302, QString()), window(4, own, QStringLiteral("quellix")), dialog,
                           window(6, 300, QStringLiteral("Zoom"))};
        Asked asked;
        ProcessTools tools(windows, asked.confirm(), own, [] { return ProcReader::Listing(); });
        tools.refresh();
        QStringList names;
        for (const auto& app : tools.apps())
            names.append(app.name);
        QCOMPARE(names, (QStringList{QString(), "Zoom", "arc"}));
        QCOMPARE(tools.apps().at(1).windows, (QList<quint32>{1, 6}));

        const QList<RunningApplication> apps = tools.apps();
        tools.quit(apps.at(0), false);
        QCOMPARE(asked.titles.constLast(), QStringLiteral("«App» beenden?"));
        tools.quit(apps.at(1), false);
        QCOMPARE(asked.titles.constLast(), QStringLiteral("«Zoom» beenden?"));
        QCOMPARE(windows.closed, (QList<quint32>{3, 1, 6}));
        QCOMPARE(tools.message(), std::optional<QString>(QStringLiteral("Beenden angefordert.")));
    }

    void appsOfOneNameAreToldApart()
    {
        // Three terminals: each row and each question says which one.
        FakeWindowSystem windows;
        ClientWindow a = window(1, 401, QStringLiteral("XTerm"));
        a.title = QStringLiteral("vim notes.txt");
        ClientWindow b = window(2, 402, QStringLiteral("XTerm"));
        b.title = QStringLiteral("XTerm");
        ClientWindow c = window(3, 403, QStringLiteral("XTerm"));
        c.title = QStringLiteral("htop");
        windows.windows = {a, b, c, window(4, 404, QStringLiteral("Firefox"))};
        Asked asked;
        ProcessTools tools(windows, asked.confirm(), 1, [] { return ProcReader::Listing(); });
        tools.refresh();
        QStringList texts;
        for (const RunningApplication& app : tools.apps())
            texts << ProcessTools::appText(app, tools.apps());
        QCOMPARE(texts, (QStringList{"Firefox", "XTerm · vim notes.txt (401)", "XTerm (402)", "XTerm · htop (403)"}));
        tools.quit(tools.apps().at(3), false);
        QCOMPARE(asked.titles.constLast(), QStringLiteral("«XTerm · htop (403)» beenden?"));
    }

    void forceQuitKillsTheProcess()
    {
        ListenerProcess app;
        QVERIFY(app.start());
        FakeWindowSystem windows;
        windows.windows = {window(7, app.pid(), QStringLiteral("Py"))};
        Asked asked;
        ProcessTools tools(windows, asked.confirm(), 1, [] { return ProcReader::Listing(); });
        tools.refresh();
        tools.quit(tools.apps().at(0), true);
        QCOMPARE(asked.titles.constLast(), QStringLiteral("«Py» sofort beenden?"));
        QVERIFY(app.process.waitForFinished(5000));
        QCOMPARE(app.process.exitStatus(), QProcess::CrashExit);
        QTRY_COMPARE_WITH_TIMEOUT(tools.message(), std::optional<QString>(QStringLiteral("Beenden angefordert.")), patience);
    }

    void processPaneFollowsTheModule()
    {
        Defaults store(QStringLiteral("utilities-process-pane"));
        store.removeAll();
        auto prefs = Prefs::makeForTesting(store);
        FakeWindowSystem windows;
        windows.windows = {window(1, 300, QStringLiteral("Editor"))};
        Asked asked;
        ProcessTools tools(windows, asked.confirm(), 1, [] {
            ProcReader::Listing l;
            l.servers = {{4242, QStringLiteral("node"), 3000}};
            return l;
        });
        prefs->set(Module::processes, true);
        ProcessSettings pane(*prefs, tools);
        pane.resize(520, 420);
        pane.show();
        QTRY_COMPARE_WITH_TIMEOUT(tools.ports().size(), 1, patience);
        QTRY_VERIFY_WITH_TIMEOUT(pane.portsBox()->findChild<QLabel*>(), patience);
        const QStringList rows = [&] {
            QStringList out;
            for (auto* label : pane.portsBox()->findChildren<QLabel*>())
                out.append(label->text());
            return out;
        }();
        QCOMPARE(rows, QStringList{QStringLiteral("3000 · node (4242)")});
        QVERIFY(pane.refreshButton()->isEnabled());
        keepUtilityPicture(pane, "process_pane.png");
        prefs->set(Module::processes, false);
        QVERIFY(!pane.refreshButton()->isEnabled());
        QVERIFY(!pane.portsBox()->isEnabled());
        QVERIFY(!pane.appsBox()->isEnabled());
    }

    void cleansNewCopiesOnTheHistorysWatch()
    {
        ClipboardFixture f(QStringLiteral("links"));
        LinkCleanerService service(*f.prefs, *f.history);
        f.prefs->set(Module::links, true);
        f.prefs->setAutoCleanLinks(false);
        service.update();
        QVERIFY(!f.watch->running);
        f.prefs->setAutoCleanLinks(true);
        service.update();
        QVERIFY(f.watch->running);
        QVERIFY(!f.history->running());

        f.offerText(QStringLiteral("https://e.com/a?utm_source=x&id=1"));
        QCOMPARE(f.watch->writes, 1);
        QCOMPARE(f.watch->written->text(), QStringLiteral("https://e.com/a?id=1"));
        QCOMPARE(f.watch->written->urls(), QList<QUrl>{QUrl(QStringLiteral("https://e.com/a?id=1"))});

        ClipboardOffer marked;
        marked.kind = ClipboardOffer::Kind::marked;
        f.watch->offer(marked);
        f.offerText(QStringLiteral("https://e.com/clean"));
        f.offerText(QStringLiteral("kein Link"));
        QCOMPARE(f.watch->writes, 1);
        f.offerText(QStringLiteral(" https://e.com/clean\n"));
        QCOMPARE(f.watch->writes, 2);
        QCOMPARE(f.watch->written->text(), QStringLiteral("https://e.com/clean"));

        // The history keeps watching for itself when the cleaner stops.
        f.history->start();
        f.prefs->set(Module::links, false);
        service.update();
        QVERIFY(f.watch->running);
        f.history->stop();
        QVERIFY(!f.watch->running);
    }

    void manualCleanLeavesCleanCopiesAlone()
    {
        ClipboardFixture f(QStringLiteral("links-manual"));
        int opened = 0;
        LinkActions actions(*f.prefs, *f.watch, [&] { ++opened; });
        f.prefs->set(Module::links, false);
        std::unique_ptr<QMimeData> data(mime(QStringLiteral("https://e.com/?fbclid=1")));
        actions.cleanClipboard(data.get());
        QCOMPARE(opened, 1);
        f.prefs->set(Module::links, true);
        data.reset(mime(QStringLiteral("Nur Prosa")));
        actions.cleanClipboard(data.get());
        actions.cleanClipboard(nullptr);
        QCOMPARE(opened, 3);

        data.reset(mime(QStringLiteral("https://e.com/x")));
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        actions.cleanClipboard(data.get());
        QCOMPARE(f.watch->writes, 0);
        QCOMPARE(f.toasts.constLast().text, QStringLiteral("Link enthält keine entfernbaren Tracking-Parameter"));

        // A password manager's copy keeps its marker.
        data.reset(mime(QStringLiteral("https://e.com/?gclid=1&a=2"),
                        {{QStringLiteral("x-kde-passwordManagerHint"), "secret"}, {QStringLiteral("text/html"), "<b>"}}));
        actions.cleanClipboard(data.get());
        QCOMPARE(f.watch->writes, 1);
        QCOMPARE(f.watch->written->text(), QStringLiteral("https://e.com/?a=2"));
        QCOMPARE(f.watch->written->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        QVERIFY(!f.watch->written->hasHtml());
        QCOMPARE(f.toasts.constLast().text, QStringLiteral("Bereinigter Link kopiert"));
        QCOMPARE(f.toasts.constLast().symbol, QStringLiteral("link"));
    }

    void linkPaneCleansTypedLinks()
    {
        ClipboardFixture f(QStringLiteral("links-pane"));
        f.prefs->set(Module::links, true);
        LinkSettings pane(*f.prefs, *f.watch);
        pane.resize(520, 520);
        pane.show();
        pane.input()->setPlainText(QStringLiteral("https://user:pw@e.com/"));
        QVERIFY(pane.hintLabel()->isVisible());
        QVERIFY(!pane.copyButton()->isVisible());
        pane.input()->clear();
        QVERIFY(!pane.hintLabel()->isVisible());
        pane.input()->setPlainText(QStringLiteral("  https://e.com/x"));
        QCOMPARE(pane.resultLabel()->text(), QStringLiteral("https://e.com/x"));
        pane.copyButton()->click();
        QCOMPARE(pane.messageLabel()->text(), QStringLiteral("Link kopiert; keine entfernbaren Tracking-Parameter."));
        pane.input()->setPlainText(QStringLiteral("https://e.com/x?utm_campaign=w&q=1"));
        pane.copyButton()->click();
        QCOMPARE(f.watch->written->text(), QStringLiteral("https://e.com/x?q=1"));
        QCOMPARE(pane.messageLabel()->text(), QStringLiteral("Bereinigter Link kopiert."));
        keepUtilityPicture(pane, "link_pane.png");
        pane.autoToggle()->click();
        QVERIFY(f.prefs->autoCleanLinks());
        f.prefs->set(Module::links, false);
        QVERIFY(!pane.autoToggle()->isEnabled());
        QVERIFY(!pane.copyButton()->isEnabled());
    }

    void scratchpadAddsEditsOnceAfterThePauseAndDeletes()
    {
        PadFixture f;
        auto pad = f.make();
        QVERIFY(pad->notes().isEmpty());
        pad->update(QStringLiteral("x"), std::nullopt);
        pad->removeCurrent();
        QVERIFY(f.asked.titles.isEmpty());
        QVERIFY(!QFileInfo::exists(f.file()));

        pad->add();
        pad->add();
        pad->add();
        QCOMPARE(pad->notes().size(), 3);
        QCOMPARE(pad->selected(), std::optional<QUuid>(pad->notes().at(2).id));
        QCOMPARE(f.onDisk().size(), 3);

        pad->setSelected(pad->notes().at(1).id);
        pad->update(std::nullopt, QStringLiteral("Erst"));
        f.now = f.now.addSecs(1);
        pad->update(std::nullopt, QStringLiteral("Erste Zeile"));
        pad->update(QString(), std::nullopt);
        QVERIFY(pad->savePending());
        QCOMPARE(f.onDisk().at(1).toObject().value("text").toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!pad->savePending(), patience);
        const QJsonObject saved = f.onDisk().at(1).toObject();
        QCOMPARE(saved.value("text").toString(), QStringLiteral("Erste Zeile"));
        QCOMPARE(saved.value("title").toString(), QString());
        QCOMPARE(saved.value("modified").toString(), QStringLiteral("2026-12-15T09:00:01Z"));

        // Deleting the middle note selects the first, not the neighbour.
        const ScratchNote middle = pad->notes().at(1);
        f.trashWorks = false;
        pad->removeCurrent();
        QCOMPARE(pad->notes().size(), 3);
        QCOMPARE(f.toasts.constLast().text, QStringLiteral("Notiz konnte nicht gelöscht werden"));
        f.trashWorks = true;
        pad->removeCurrent();
        QCOMPARE(f.asked.titles.constLast(), QStringLiteral("Notiz «» löschen?"));
        QCOMPARE(pad->notes().size(), 2);
        QCOMPARE(pad->selected(), std::optional<QUuid>(pad->notes().at(0).id));
        QCOMPARE(f.onDisk().size(), 2);
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files/") + middle.trashName();
        QFile inTrash(trash);
        QVERIFY2(inTrash.open(QIODevice::ReadOnly), qPrintable(trash));
        QCOMPARE(inTrash.readAll(), QByteArray("Erste Zeile"));

        // A restart reads the same notes.
        auto again = f.make();
        QCOMPARE(again->notes(), pad->notes());
    }

    void scratchpadSetsAnUnreadableFileAside()
    {
        PadFixture f;
        QFile bad(f.file());
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A record without "modified" makes the whole file undecodable.
        bad.write(R"([{"id":"6F1C2B1E-2F0A-4C7E-9D1A-0B9C8D7E6F5A","title":"a","text":"b"}])");
        bad.close();
        auto pad = f.make();
        QVERIFY(pad->notes().isEmpty());
        const QStringList asides = QDir(f.dir.path()).entryList({QStringLiteral("scratchpad.json.unreadable-*")});
        QCOMPARE(asides.size(), 1);
        pad->add();
        QFile aside(f.dir.filePath(asides.at(0)));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QVERIFY(aside.readAll().contains("\"title\":\"a\""));
    }

    void scratchpadViewShowsEditorPreviewAndEmptyState()
    {
        PadFixture f;
        auto pad = f.make();
        ScratchpadView view(*pad);
        view.show();
        QVERIFY(view.emptyState()->isVisible());
        QVERIFY(!view.exportButton()->isEnabled());
        QVERIFY(!view.deleteButton()->isEnabled());
        keepUtilityPicture(view, "scratchpad_empty.png");
        view.addButton()->click();
        QVERIFY(view.editor()->isVisible());
        QCOMPARE(view.picker()->currentText(), QStringLiteral("Notiz"));
        QTest::keyClicks(view.editor(), "Das ist **fett** und `code`");
        QCOMPARE(pad->current()->text, QStringLiteral("Das ist **fett** und `code`"));
        view.titleField()->clear();
        QTest::keyClicks(view.titleField(), "Einkauf");
        QCOMPARE(view.picker()->currentText(), QStringLiteral("Einkauf"));
        keepUtilityPicture(view, "scratchpad_editor.png");
        view.previewToggle()->click();
        QVERIFY(!view.editor()->isVisible());
        QVERIFY(view.titleField()->isVisible());
        QCOMPARE(view.preview()->toPlainText(), QStringLiteral("Das ist fett und code"));
        keepUtilityPicture(view, "scratchpad_preview.png");
        view.previewToggle()->click();
        QVERIFY(view.editor()->isVisible());
        // Closing saves at once, without waiting for the pause.
        QVERIFY(pad->savePending());
        view.hide();
        QVERIFY(!pad->savePending());
        QCOMPARE(f.onDisk().at(0).toObject().value("title").toString(), QStringLiteral("Einkauf"));
    }

    void scratchpadPaneOpensOnlyWithTheModule()
    {
        Defaults store(QStringLiteral("utilities-pad-pane"));
        store.removeAll();
        auto prefs = Prefs::makeForTesting(store);
        int opened = 0;
        prefs->set(Module::scratchpad, true);
        ScratchpadSettings pane(*prefs, [&] { ++opened; });
        pane.openButton()->click();
        QCOMPARE(opened, 1);
        prefs->set(Module::scratchpad, false);
        QVERIFY(!pane.openButton()->isEnabled());
    }

    void recognitionRunsOnceAndKeepsTheLastResult()
    {
        QSemaphore gate;
        OcrReading next;
        std::atomic<int> runs = 0;
        TextRecognition recognition(
            [&](const QString&) {
                ++runs;
                gate.acquire();
                return next;
            },
            [] { return std::optional<QString>(); }, [](auto) {});
        Defaults store(QStringLiteral("utilities-ocr-pane"));
        store.removeAll();
        auto prefs = Prefs::makeForTesting(store);
        prefs->set(Module::ocr, true);
        OCRSettings pane(*prefs, recognition);
        pane.resize(520, 480);
        pane.show();
        QVERIFY(!pane.textBox()->isVisible());

        next.text = QStringLiteral("Grüezi\nZeile zwei");
        next.codes = {QStringLiteral("https://e.com/"), QStringLiteral("https://e.com/")};
        recognition.recognize(QStringLiteral("a.png"));
        recognition.recognize(QStringLiteral("b.png"));
        QVERIFY(!pane.areaButton()->isEnabled());
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!recognition.working(), patience);
        QCOMPARE(runs.load(), 1);
        QCOMPARE(pane.textLabel()->text(), next.text);
        QCOMPARE(pane.shownCodes(), next.codes);
        QVERIFY(pane.areaButton()->isEnabled());
        keepUtilityPicture(pane, "recognition_pane.png");
        pane.copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), next.text);

        OcrReading failed;
        failed.error = QStringLiteral("kaputt");
        next = failed;
        recognition.recognize(QStringLiteral("c.png"));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!recognition.working(), patience);
        QCOMPARE(pane.messageLabel()->text(), QStringLiteral("Das Bild konnte nicht gelesen werden: kaputt"));
        QCOMPARE(recognition.text(), QStringLiteral("Grüezi\nZeile zwei"));

        next = OcrReading();
        recognition.recognize(QStringLiteral("d.png"));
        QCOMPARE(recognition.message(), std::nullopt);
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!recognition.working(), patience);
        QCOMPARE(recognition.message(), std::optional<QString>(QStringLiteral("Kein lesbarer Text und kein QR-Code gefunden.")));
        QVERIFY(!pane.textBox()->isVisible());
        QVERIFY(!pane.codesBox()->isVisible());
        prefs->set(Module::ocr, false);
        QVERIFY(!pane.fileButton()->isEnabled());
    }
};

QTEST_MAIN(TstUtilities)
#include "tst_utilities.moc"
