#include "features/usage/service/agent_usage_extras_preferences.h"
#include "features/usage/service/usage_files.h"
#include "features/usage/service/usage_scan.h"
#include "features/usage/service/usage_store.h"
#include "support/declared_keys.h"
#include "support/patience.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

const QDateTime now(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

void write(const QString& path, const QByteArray& data, const QDateTime& modified = now)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

/// The fixture home, copied with every file modified at `now`.
void copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    for (const QFileInfo& e : source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (e.isDir()) {
            copyTree(e.filePath(), to + u'/' + e.fileName());
        } else {
            QFile f(e.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            write(to + u'/' + e.fileName(), f.readAll());
        }
    }
}

qint64 tokensOf(const UsageReport& r, const QString& id)
{
    for (const ModelUsage& m : r.models)
        if (m.id() == id)
            return m.tokens;
    return -1;
}

UsageScan::Input inputFor(const QString& home, bool copilot = false, QList<CodexHome> homes = {})
{
    UsageScan::Input in;
    in.home = home;
    in.now = now;
    in.since = now.addDays(-7);
    in.codexHomes = homes;
    in.includeCopilot = copilot;
    in.xdgDataHome = home + QStringLiteral("/.local/share");
    return in;
}

/// Waits until every scan the store handed to its workers has ended, then
/// delivers what they sent back: an outcome still to come has come by then.
bool scansLanded()
{
    if (!QThreadPool::globalInstance()->waitForDone(30'000))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

} // namespace

class TestUsageStore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;

private slots:
    void listing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("listed");
        QTest::newRow("level 3") << "a/b/f.jsonl" << 0 << true;
        QTest::newRow("level 4") << "a/b/c/f.jsonl" << 0 << false;
        QTest::newRow("capital extension") << "a/f.JSONL" << 0 << false;
        QTest::newRow("hidden folder") << ".h/f.jsonl" << 0 << false;
        QTest::newRow("hidden file") << "a/.f.jsonl" << 0 << false;
        QTest::newRow("other prefix") << "a/x-f.jsonl" << 0 << false;
        QTest::newRow("window edge") << "a/rollout-edge.jsonl" << 7 * 86400 << true;
        QTest::newRow("past window") << "a/rollout-old.jsonl" << 7 * 86400 + 1 << false;
    }
    void listing()
    {
        QFETCH(QString, path);
        QFETCH(int, ageSeconds);
        QFETCH(bool, listed);
        QTemporaryDir root;
        write(root.filePath(path), "{}\n", now.addSecs(-ageSeconds));
        const auto prefix = path.contains(u'-') || path.contains(u"rollout") ? std::optional<QString>("rollout-")
                                                                             : std::nullopt;
        const auto files = UsageFiles::list(root.path(), 2, now.addDays(-7), prefix);
        QCOMPARE(files.size(), listed ? 1 : 0);
    }

    void listingSkipsLinksAndSortsNewestFirst()
    {
        QTemporaryDir root, outside;
        write(outside.filePath("far.jsonl"), "{}\n");
        QVERIFY(QFile::link(outside.path(), root.filePath("linked")));
        write(root.filePath("p/old.jsonl"), "{}\n", now.addSecs(-60));
        write(root.filePath("p/new.jsonl"), "{}\n", now);
        QVERIFY(QFile::link(root.filePath("p/new.jsonl"), root.filePath("p/alias.jsonl")));
        const auto files = UsageFiles::list(root.path(), 2, now.addDays(-7));
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].path.endsWith("new.jsonl"));
        QVERIFY(files[1].path.endsWith("old.jsonl"));
        QVERIFY(UsageFiles::list(root.filePath("missing"), 2, now).isEmpty());
    }

    void listingOnSeveralThreadsKeepsWalkOrder()
    {
        // Many folders and few distinct times: ties must come out in walk
        // order however the folders are shared out among the threads.
        QTemporaryDir root;
        QStringList expected;
        for (int p = 0; p < 40; ++p) {
            const QString project = root.filePath(QStringLiteral("p%1").arg(p, 2, 10, QChar(u'0')));
            for (int s = 0; s < 3; ++s) {
                write(project + QStringLiteral("/s%1.jsonl").arg(s), "{}\n", now.addSecs(-60 * ((p + s) % 3)));
                expected << project + QStringLiteral("/s%1.jsonl").arg(s);
            }
            write(project + "/sub/t.jsonl", "{}\n", now.addSecs(-60 * (p % 3)));
            expected << project + "/sub/t.jsonl";
            write(project + "/sub/deeper/u.jsonl", "{}\n"); // below the depth
            write(project + "/.hidden/h.jsonl", "{}\n");
        }
        QVERIFY(QFile::link(root.filePath("p00"), root.filePath("p00-link")));
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).lastModified() > QFileInfo(b).lastModified();
        });
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        const auto serial = UsageFiles::list(root.path(), 2, now.addDays(-7));
        QStringList paths;
        for (const ListedFile& f : serial)
            paths << f.path;
        QCOMPARE(paths, expected);
        for (int run = 0; run < 5; ++run)
            QCOMPARE(UsageFiles::list(root.path(), 2, now.addDays(-7), std::nullopt, &pool), serial);
    }

    void listingSeesChangesInFoldersLeftAlone()
    {
        // Folders that have not changed for a while are not read again; what
        // changes in them and beside them must still show.
        QTemporaryDir root;
        write(root.filePath("p/a.jsonl"), "{}\n");
        write(root.filePath("p/b.jsonl"), "{}\n", now.addSecs(-60));
        write(root.filePath("q/c.jsonl"), "{}\n", now.addSecs(-120));
        // The listing keeps what it read of a folder whose change time is
        // two seconds old: until every folder is, there is nothing kept to test.
        const auto settledFolders = [&] {
            for (const char* folder : {"", "p", "q"}) {
                const QDateTime changed = QFileInfo(root.filePath(QString::fromLatin1(folder))).metadataChangeTime();
                if (changed.msecsTo(QDateTime::currentDateTime()) < 2100)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(settledFolders(), "the folders' change times never got two seconds old", 30'000);
        auto listed = [&] {
            QStringList out;
            for (const ListedFile& f : UsageFiles::list(root.path(), 2, now.addDays(-7)))
                out << QDir(root.path()).relativeFilePath(f.path) + u' ' + QString::number(f.size);
            return out;
        };
        const QStringList before{"p/a.jsonl 3", "p/b.jsonl 3", "q/c.jsonl 3"};
        QCOMPARE(listed(), before);
        QCOMPARE(listed(), before);
        write(root.filePath("p/b.jsonl"), "{}\n{}\n", now.addSecs(10)); // grown in place
        QVERIFY(QFile::remove(root.filePath("q/c.jsonl")));
        write(root.filePath("q/d.jsonl"), "{}\n", now.addSecs(-30));
        write(root.filePath("r/e.jsonl"), "{}\n", now.addSecs(-90));
        QCOMPARE(listed(), (QStringList{"p/b.jsonl 6", "p/a.jsonl 3", "q/d.jsonl 3", "r/e.jsonl 3"}));
    }

    void linesAreBoundedAndStreamed()
    {
        QTemporaryDir root;
        // A line past the limit is dropped whole; its neighbours still count.
        QByteArray data = "first\n" + QByteArray(UsageFiles::maxLine + 10, 'x') + "\nlast";
        write(root.filePath("f.jsonl"), data);
        QStringList seen;
        QVERIFY(UsageFiles::eachLine(root.filePath("f.jsonl"), [&](QByteArrayView l) { seen << l.toByteArray(); }));
        QCOMPARE(seen, (QStringList{"first", "last"}));
        QVERIFY(!UsageFiles::eachLine(root.path(), [](QByteArrayView) {}));
    }

    void codexHomesResolvedWithLinks()
    {
        QTemporaryDir home;
        QDir().mkpath(home.filePath(".codex/sessions"));
        QVERIFY(QFile::link(home.filePath(".codex"), home.filePath("alias")));
        const CodexHome extra{QUuid::createUuid(), "Arbeit", home.filePath("work/sessions")};
        const auto list = UsageScan::resolvedCodexHomes(home.path(), home.filePath("alias"), {extra});
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].label, QString("Standard"));
        QCOMPARE(list[1].label, QString("Arbeit"));
        QCOMPARE(list[1].sessions, UsageFiles::canonical(home.filePath("work/sessions")));
    }

    void fixtureHomeScan()
    {
        const QString home = dir.filePath("fixture");
        copyTree(QStringLiteral(QUELLIX_TEST_DATA "/usage/home"), home);
        // OpenCode's database, with a tab in a title.
        {
            const QString path = home + "/.local/share/opencode/opencode.db";
            QDir().mkpath(QFileInfo(path).path());
            auto db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("create table session_v2 (model text, title text, directory text, tokens_input integer, "
                           "tokens_output integer, time_updated integer)"));
            const qint64 ms = now.addSecs(-30).toMSecsSinceEpoch();
            QVERIFY(q.exec(QString("insert into session_v2 values ('{\"id\":\"qwen3\"}', 'Titel\tmit Tab', '/o', 70, 7, %1)").arg(ms)));
            QVERIFY(q.exec(QString("insert into session_v2 values ('qwen3', 'alt', '/o', 1, 2, %1)").arg(ms - 1000)));
            db.close();
        }
        QSqlDatabase::removeDatabase("fixture");

        const UsageReport r = UsageScan::run(inputFor(home));
        // Streamed blocks and re-logged lines of one message count once, and
        // so do messages a forked session copied into its own file.
        QCOMPARE(tokensOf(r, "claude/claude-sonnet-4-5"), 3365);
        QCOMPARE(tokensOf(r, "claude/claude-opus-4-1"), 500);
        QCOMPARE(tokensOf(r, "codex/gpt-5-codex"), 1500);
        QCOMPARE(tokensOf(r, "opencode/qwen3"), 80);
        QCOMPARE(tokensOf(r, "copilot/claude-sonnet-4.5"), -1);
        QCOMPARE(r.models.first().model, QString("claude-sonnet-4-5"));
        QCOMPARE(r.quotas.size(), 2);
        QCOMPARE(r.quotas[0].account, std::optional<QString>("Standard"));
        QCOMPARE(r.quotas[0].usedPercent, 12.4);
        QCOMPARE(r.activity.first().provider, AIProvider::opencode);
        QCOMPARE(r.activity.first().detail, QString("Titel\tmit Tab"));

        const UsageReport withCopilot = UsageScan::run(inputFor(home, true));
        // The sub-agent's shutdown is not the session's.
        QCOMPARE(tokensOf(withCopilot, "copilot/claude-sonnet-4.5"), 800);
    }

    void daysOfCopiedMessagesAcrossMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("copyNewer");
        QTest::addColumn<QList<UsageDay>>("days");
        const auto day = [](int d, qint64 in, qint64 out) {
            return UsageDay{AIProvider::claude, QDate(2026, 11, d), {in, out, 0, 0}};
        };
        // Each zone has its own message whose final figures were written
        // just before its midnight and repeated just after; the resumed
        // session's file copies only the repeat.
        const QList<UsageDay> utc{day(26, 1200, 3), day(27, 30, 3), day(29, 4, 40), day(30, 50000, 5)};
        const QList<UsageDay> zurich{day(26, 1200, 3), day(28, 30, 3), day(29, 4, 40), day(30, 50000, 5)};
        const QList<UsageDay> losAngeles{day(25, 1000, 1), day(26, 200, 2), day(27, 30, 3), day(29, 4, 40),
                                         day(30, 50000, 5)};
        for (bool newer : {true, false}) {
            const char* order = newer ? "copy newer" : "copy older";
            QTest::addRow("UTC, %s", order) << QByteArray("UTC") << newer << utc;
            QTest::addRow("Zurich, %s", order) << QByteArray("Europe/Zurich") << newer << zurich;
            QTest::addRow("Los Angeles, %s", order) << QByteArray("America/Los_Angeles") << newer << losAngeles;
        }
    }

    void daysOfCopiedMessagesAcrossMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, copyNewer);
        QFETCH(QList<UsageDay>, days);
        const QByteArray oldZone = qgetenv("TZ");
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", oldZone);
            tzset();
        });
        qputenv("TZ", zone);
        tzset();

        const QString home = dir.filePath(QString("midnight-%1-%2").arg(QString(zone).replace('/', '-')).arg(copyNewer));
        copyTree(QStringLiteral(QUELLIX_TEST_DATA "/usage/midnight"), home);
        const QString project = home + "/.claude/projects/-home-anna-src-app/";
        const QString copy = project + "9c1e5b7a-2f3d-4e6a-8b9c-0d1e2f3a4b5c.jsonl";
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(now.addSecs(copyNewer ? 60 : -60), QFileDevice::FileModificationTime));
        f.close();

        UsageScan::Input in = inputFor(home);
        in.zone = UsageScan::current(now, {}, false).zone;
        QCOMPARE(in.zone.id(), zone);
        const UsageReport r = UsageScan::run(in);
        QCOMPARE(r.days, days);
        QCOMPARE(r.total(), 1000 + 1 + 200 + 2 + 30 + 3 + 4 + 40 + 50000 + 5);
    }

    void repeatedMessagesCountOnceAcrossFiles_data()
    {
        QTest::addColumn<QByteArray>("copySession");
        // A resumed session's copies keep the session they were written in;
        // copies under the new file's session or none count once all the same.
        QTest::newRow("the original's session") << QByteArray("sess-a");
        QTest::newRow("the copying file's session") << QByteArray("own");
        QTest::newRow("no session") << QByteArray();
    }
    void repeatedMessagesCountOnceAcrossFiles()
    {
        QFETCH(QByteArray, copySession);
        const auto line = [](const QByteArray& session, const char* id, int in, int out, const char* stamp) -> QByteArray {
            const QByteArray member = session.isEmpty() ? QByteArray() : "\"sessionId\":\"" + session + "\",";
            return QString::fromLatin1(R"({"type":"assistant",%1"timestamp":"%2","message":{"id":"%3","model":"opus","usage":{"input_tokens":%4,"output_tokens":%5}}})")
                       .arg(QString::fromLatin1(member), QString::fromLatin1(stamp), QString::fromLatin1(id))
                       .arg(in)
                       .arg(out)
                       .toLatin1()
                + '\n';
        };
        const auto copy = [&](const char* file) -> QByteArray { return copySession == "own" ? QByteArray(file) : copySession; };
        const QString home = dir.filePath("repeated-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const QString project = home + "/.claude/projects/-home-anna-src-app/";
        write(project + "sess-a.jsonl",
              line("sess-a", "m1", 100, 1, "2026-11-27T10:00:00Z") + line("sess-a", "m2", 200, 2, "2026-11-28T10:00:00Z")
                  + line("sess-a", "m3", 300, 3, "2026-11-29T10:00:00Z"),
              now.addSecs(-120));
        write(project + "sess-b.jsonl",
              line(copy("sess-b"), "m1", 100, 1, "2026-11-27T10:00:00Z") + line(copy("sess-b"), "m2", 200, 2, "2026-11-28T10:00:00Z")
                  + line("sess-b", "m4", 400, 4, "2026-11-30T10:00:00Z"),
              now.addSecs(-60));
        const auto day = [](int month, int d, qint64 in, qint64 out) {
            return UsageDay{AIProvider::claude, QDate(2026, month, d), {in, out, 0, 0}};
        };
        QList<UsageDay> days{day(11, 27, 100, 1), day(11, 28, 200, 2), day(11, 29, 300, 3), day(11, 30, 400, 4)};
        const qint64 unread = UsageScan::filesRead();
        const UsageReport first = UsageScan::run(inputFor(home));
        QCOMPARE(first.days, days);
        // Each file once, also the one whose messages the other repeats.
        QCOMPARE(UsageScan::filesRead() - unread, 2);
        QCOMPARE(tokensOf(first, "claude/opus"), 1010);
        // From the cache: nothing read, the same figures.
        const qint64 read = UsageScan::filesRead();
        QCOMPARE(UsageScan::run(inputFor(home)), first);
        QCOMPARE(UsageScan::filesRead(), read);

        // A later session repeats a message no other file had repeated so
        // far, and one already repeated twice.
        write(project + "sess-c.jsonl",
              line(copy("sess-c"), "m3", 300, 3, "2026-11-29T10:00:00Z") + line(copy("sess-c"), "m1", 100, 1, "2026-11-27T10:00:00Z")
                  + line("sess-c", "m5", 500, 5, "2026-12-01T10:00:00Z"),
              now);
        days.append(day(12, 1, 500, 5));
        const qint64 beforeLater = UsageScan::filesRead();
        const UsageReport later = UsageScan::run(inputFor(home));
        QCOMPARE(later.days, days);
        QCOMPARE(tokensOf(later, "claude/opus"), 1515);
        // Only the new file is read: the kept scans hold what the repeats need.
        QCOMPARE(UsageScan::filesRead() - beforeLater, 1);

        // The original gone: its messages still count once, from the copies,
        // with nothing read.
        QVERIFY(QFile::remove(project + "sess-a.jsonl"));
        const qint64 beforeRemoval = UsageScan::filesRead();
        QCOMPARE(UsageScan::run(inputFor(home)).days, days);
        QCOMPARE(UsageScan::filesRead(), beforeRemoval);

        // A copy rewritten, now the newest file: its own figures of a
        // repeated message count, on their day, and once.
        write(project + "sess-b.jsonl",
              line(copy("sess-b"), "m1", 100, 1, "2026-11-27T10:00:00Z") + line(copy("sess-b"), "m3", 300, 9, "2026-11-29T10:00:00Z")
                  + line("sess-b", "m4", 400, 4, "2026-11-30T10:00:00Z"),
              now.addSecs(60));
        days = {day(11, 27, 100, 1), day(11, 29, 300, 9), day(11, 30, 400, 4), day(12, 1, 500, 5)};
        const qint64 beforeChange = UsageScan::filesRead();
        const UsageReport changed = UsageScan::run(inputFor(home));
        QCOMPARE(changed.days, days);
        QCOMPARE(tokensOf(changed, "claude/opus"), 101 + 309 + 404 + 505);
        QCOMPARE(UsageScan::filesRead() - beforeChange, 1);
    }

    void cacheRereadsGrownFilesAndPrunes()
    {
        const QString home = dir.filePath("cache");
        const QString file = home + "/.claude/projects/p/s.jsonl";
        const QByteArray line = R"({"type":"assistant","message":{"id":"a","usage":{"input_tokens":5}}})" "\n";
        write(file, line);
        const qint64 before = UsageScan::filesRead();
        QCOMPARE(tokensOf(UsageScan::run(inputFor(home)), "claude/claude"), 5);
        QCOMPARE(tokensOf(UsageScan::run(inputFor(home)), "claude/claude"), 5);
        QCOMPARE(UsageScan::filesRead() - before, 1);
        write(file, line + R"({"type":"assistant","message":{"id":"b","usage":{"input_tokens":7}}})" "\n", now.addSecs(1));
        QCOMPARE(tokensOf(UsageScan::run(inputFor(home)), "claude/claude"), 12);
        QCOMPARE(UsageScan::filesRead() - before, 2);
        // Out of the window: gone from the report and the cache, so coming
        // back means reading it again.
        write(file, line, now.addDays(-8));
        QCOMPARE(tokensOf(UsageScan::run(inputFor(home)), "claude/claude"), -1);
        write(file, line, now);
        QCOMPARE(tokensOf(UsageScan::run(inputFor(home)), "claude/claude"), 5);
        QCOMPARE(UsageScan::filesRead() - before, 3);
    }

    void storeRefreshes()
    {
        QDateTime clock = now;
        std::atomic<int> scans{0};
        UsageReport next{{ModelUsage{AIProvider::codex, "m", 3, now}}, {}, {}};
        UsageStore store([&] { return clock; }, [](const QDateTime& t) { UsageScan::Input in; in.now = t; return in; },
                         [&](const UsageScan::Input&) {
                             ++scans;
                             return next;
                         });
        store.refreshIfStale();
        QCOMPARE(scans.load(), 0); // stopped: no effect
        QSignalSpy scanning(&store, &UsageStore::scanningChanged);
        store.refresh();
        store.refresh();
        QVERIFY(store.scanning());
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);
        QCOMPARE(scans.load(), 1);
        QCOMPARE(store.report(), next);
        QCOMPARE(store.present(), QSet<AIProvider>{AIProvider::codex});
        QCOMPARE(store.updated(), now);

        store.start();
        QTRY_COMPARE_WITH_TIMEOUT(scans.load(), 2, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);
        store.start();
        clock = now.addSecs(59);
        store.refreshIfStale();
        QVERIFY(!store.scanning());
        QVERIFY2(scansLanded(), "a scan never ended");
        QCOMPARE(scans.load(), 2);
        clock = now.addSecs(61);
        store.refreshIfStale();
        QTRY_COMPARE_WITH_TIMEOUT(scans.load(), 3, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);

        // The 300 s scan runs only while a view shows the figures; being
        // shown scans figures older than a minute at once.
        QVERIFY(!store.timerActive());
        clock = now.addSecs(130);
        store.setShown(true);
        QVERIFY(store.timerActive());
        QTRY_COMPARE_WITH_TIMEOUT(scans.load(), 4, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);
        store.setShown(false);
        QVERIFY(!store.timerActive());
        store.setShown(true);
        QVERIFY(!store.scanning()); // fresh figures are not scanned again
        QVERIFY2(scansLanded(), "a scan never ended");
        QCOMPARE(scans.load(), 4);
        store.stop();
        QVERIFY(!store.timerActive());
        store.start();
        QVERIFY(store.timerActive());
        QTRY_COMPARE_WITH_TIMEOUT(scans.load(), 5, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);

        // Stopping during a scan drops its result.
        next.models[0].tokens = 99;
        clock = now.addSecs(200);
        store.refresh();
        store.stop();
        QVERIFY(!store.scanning());
        QVERIFY2(scansLanded(), "the stopped scan never ended");
        QCOMPARE(scans.load(), 6);
        QCOMPARE(store.report().models[0].tokens, 3);
        QVERIFY(!store.started());
    }

    void rescanFollowsTheRunningScan()
    {
        std::atomic<int> scans{0};
        QSemaphore gate;
        UsageStore store([] { return now; }, [](const QDateTime& t) { UsageScan::Input in; in.now = t; return in; },
                         [&](const UsageScan::Input&) {
                             ++scans;
                             gate.acquire();
                             return UsageReport{};
                         });
        store.rescan();
        QVERIFY(!store.scanning()); // stopped: no effect
        QVERIFY2(scansLanded(), "a scan was started while stopped");
        QCOMPARE(scans.load(), 0);
        store.start();
        QTRY_COMPARE_WITH_TIMEOUT(scans.load(), 1, patience);
        // The running scan may have read the files before the agent wrote
        // them: one more follows it, however many rescans were asked for.
        store.rescan();
        store.rescan();
        gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(scans.load(), 2, patience);
        QVERIFY(store.scanning());
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);
        QVERIFY2(scansLanded(), "a third scan was started and waits at the gate");
        QCOMPARE(scans.load(), 2);
        QVERIFY(!store.scanning());
        store.rescan();
        QTRY_COMPARE_WITH_TIMEOUT(scans.load(), 3, patience);
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!store.scanning(), patience);
        store.stop();
    }

    void extrasPreferencesSurviveRestart()
    {
        qputenv("APP_DATA", dir.filePath("appdata-prefs").toUtf8());
        QVERIFY(AgentUsageExtrasPreferences::suiteName().endsWith(".usageExtras.appdata-prefs"));
        const QList<CodexHome> homes{{QUuid::createUuid(), "Arbeit", "/w"}, {QUuid::createUuid(), "Privat", "/p"}};
        {
            AgentUsageExtrasPreferences fresh;
            QVERIFY(!fresh.copilotEnabled());
            QVERIFY(fresh.codexHomes().isEmpty());
            fresh.setCopilotEnabled(true);
            fresh.setCodexHomes(homes);
        }
        AgentUsageExtrasPreferences again;
        QVERIFY(again.copilotEnabled());
        QCOMPARE(again.codexHomes(), homes);
        // Both are keys a backup brings back.
        const Defaults written(AgentUsageExtrasPreferences::suiteName());
        QCOMPARE(written.allValues().size(), 2);
        QCOMPARE(DeclaredKeys::undeclared(written), QStringList());
        qunsetenv("APP_DATA");
    }
};

QTEST_GUILESS_MAIN(TestUsageStore)
#include "tst_usage_store.moc"
