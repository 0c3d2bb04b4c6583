// The Today store on a real file with an injected clock and zone: task
// operations, reminders that fire once (again after a restart), the
// debounced write, unreadable and unwritable files, and focus sessions.
// Also the quick timer, the shelf with KDE Connect, and the sound player.

#include "core/backup.h"
#include "core/json_file.h"
#include "core/save_report.h"
#include "core/system_sound.h"
#include "core/toasts.h"
#include "features/today/quick_timer.h"
#include "features/today/shelf.h"
#include "features/today/today_store.h"
#include "platform/wall_clock_timer.h"
#include "support/patience.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

namespace {

const QTimeZone zurich("Europe/Zurich");

QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), zurich);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

/// An executable script in a folder that goes first on PATH.
void script(const QString& folder, const QString& name, const QByteArray& body)
{
    const QString path = folder + QLatin1Char('/') + name;
    write(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

/// Returns once a timer started now with the interval has fired: every
/// timer that fell due before it has had its turn by then, as Qt fires
/// timers in the order they fall due; false when it never fired.
bool timersDueWithin(int milliseconds)
{
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(milliseconds);
    return fired.wait(patience);
}

/// Returns once what was posted before it (a zero timer, a queued call)
/// has run.
bool postedBeforeRan()
{
    const auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [ran] { *ran = true; });
    return QTest::qWaitFor([&ran] { return *ran; }, patience);
}

} // namespace

class TestTodayStore final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QDateTime m_now;
    QList<Toast> m_toasts;
    QString m_path;
    QByteArray m_oldPath;

    /// What the stores of this test set off, as each check wants to hear it.
    struct Heard final : TodayStore::Reactions, QuickTimer::Reactions {
        std::function<void(const TaskItem&)> reminder;
        std::function<void()> started, ended, finished, timerDone;
        void reminderDue(const TaskItem& task) override { if (reminder) reminder(task); }
        void focusStarted() override { if (started) started(); }
        void focusEnded() override { if (ended) ended(); }
        void focusDone() override { if (finished) finished(); }
        void done() override { if (timerDone) timerDone(); }
    } m_heard;

    std::unique_ptr<TodayStore> store()
    {
        return TodayStore::makeForTesting(m_path, m_heard, [this] { return m_now; }, [] { return zurich; });
    }
    QJsonObject onDisk() const { return QJsonDocument::fromJson(read(m_path)).object(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Toasts::setPresenter([this](const Toast& toast, double) { m_toasts << toast; });
        m_oldPath = qgetenv("PATH");
    }

    void init()
    {
        m_now = at(12, 10, 0);
        m_heard.reminder = {};
        m_heard.started = m_heard.ended = m_heard.finished = m_heard.timerDone = {};
        m_path = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/today.json"));
        QDir().mkpath(QFileInfo(m_path).path());
        m_toasts.clear();
        SaveReport::resetForTesting();
        Backup::resetRestoreLatchForTesting();
        qputenv("PATH", m_oldPath);
    }

    void tasks()
    {
        auto s = store();
        QSignalSpy changes(s.get(), &TodayStore::dataChanged);
        const TodayStore::TaskAdd added = s->addTask(QStringLiteral("  Zahnarzt   anrufen "));
        QVERIFY(added.added() && added.saved.done());
        const TodayStore::TaskAdd blank = s->addTask(QStringLiteral(" \n "));
        QVERIFY(!blank.task && blank.saved.kept());
        QCOMPARE(changes.size(), 1);
        // Asked for by the user, written at once.
        QVERIFY(!s->savePending());
        QCOMPARE(JSONFile<TodayData>(m_path).load()->tasks.size(), 1);
        const TaskItem task = s->openTasks().constFirst();
        QCOMPARE(task.title, QStringLiteral("Zahnarzt anrufen"));
        QCOMPARE(task.created, m_now);

        s->remind(task, ReminderPreset::in15Minutes);
        QCOMPARE(s->data().tasks.at(0).remindAt, std::optional<QDateTime>(m_now.addSecs(900)));
        s->remind(task, std::nullopt);
        QVERIFY(!s->data().tasks.at(0).remindAt);

        // Done with a due reminder: the reminder goes, and so does the due entry.
        s->remindAt(task, m_now.addSecs(-60));
        s->start();
        QCOMPARE(s->due().size(), 1);
        s->toggle(task);
        QVERIFY(s->due().isEmpty());
        QVERIFY(!s->data().tasks.at(0).remindAt);
        QCOMPARE(s->doneToday().size(), 1);
        s->toggle(task);
        QVERIFY(!s->data().tasks.at(0).done && !s->data().tasks.at(0).remindAt);

        s->setNote(QStringLiteral("  Leerzeichen\nbleiben  "));
        QCOMPARE(s->data().note, QStringLiteral("  Leerzeichen\nbleiben  "));
        s->remove(task);
        QVERIFY(s->data().tasks.isEmpty());
        // An unknown task still saves.
        s->saveNow();
        QVERIFY(!s->savePending());
        s->toggle(task);
        QVERIFY(s->savePending());
    }

    void remindersFireOnceAndAgainAfterARestart()
    {
        QList<QString> fired;
        {
            auto s = store();
            m_heard.reminder = [&fired, &s](const TaskItem& t) {
                // Both callbacks come before the due list changes.
                QVERIFY(s->due().isEmpty());
                fired << t.title;
            };
            (void)s->addTask(QStringLiteral("b"));
            (void)s->addTask(QStringLiteral("a"));
            s->remindAt(s->data().tasks.at(0), m_now.addSecs(-10));
            s->remindAt(s->data().tasks.at(1), m_now.addSecs(-3600));
            QSignalSpy due(s.get(), &TodayStore::dueChanged);
            s->start();
            QCOMPARE(fired, (QList<QString>{"b", "a"}));
            QCOMPARE(due.size(), 1);
            // Nothing lies ahead: the store does not wake the program.
            QVERIFY(s->ticking() && !s->timerRunning());
            // Nothing fires a second time: stopped and started again, it
            // ticks at once, with the due list it kept.
            s->stop();
            s->start();
            QCOMPARE(fired.size(), 2);
            // Snoozed: out of the due list, and due again 10 minutes on.
            m_heard.reminder = [&fired](const TaskItem& t) { fired << t.title; };
            s->snooze(s->data().tasks.at(0), 10);
            QCOMPARE(s->due().size(), 1);
            // One timer, for the moment it comes due.
            QVERIFY(s->timerRunning());
            QCOMPARE(s->nextTick(), *s->data().tasks.at(0).remindAt);
            QCOMPARE(s->nextTick(), m_now.addSecs(600));
            // The test's clock jumps there, as a set clock or a wake-up would.
            m_now = m_now.addSecs(601);
            WallClockTimer* timer = s->findChild<WallClockTimer*>();
            QVERIFY(timer);
            Q_EMIT timer->timeout();
            QCOMPARE(fired.size(), 3);
            QVERIFY(!s->timerRunning());
            s->stop();
            QVERIFY(!s->ticking());
            s->saveNow();
        }
        fired.clear();
        auto again = store();
        m_heard.reminder = [&fired](const TaskItem& t) { fired << t.title; };
        again->start();
        QCOMPARE(fired, (QList<QString>{"b", "a"}));
    }

    void burstsWriteOnceAfterTheLastChange()
    {
        auto s = store();
        QSignalSpy saved(s.get(), &TodayStore::saved);
        QElapsedTimer clock;
        for (int i = 0; i < 10; ++i) {
            s->setNote(QStringLiteral("Notiz %1").arg(i));
            QTest::qWait(30);
        }
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, patience);
        QVERIFY2(clock.elapsed() >= TodayStore::saveDelayMs - 35, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(onDisk().value(QStringLiteral("note")).toString(), QStringLiteral("Notiz 9"));
        // The write is the only one: no other is pending, and a timer as
        // long as the delay started now finds none after it.
        QVERIFY(!s->savePending());
        QVERIFY(timersDueWithin(TodayStore::saveDelayMs));
        QCOMPARE(saved.size(), 1);

        // saveNow writes at once and leaves nothing pending.
        s->setNote(QStringLiteral("sofort"));
        s->saveNow();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(onDisk().value(QStringLiteral("note")).toString(), QStringLiteral("sofort"));
        QVERIFY(!s->savePending());
        QVERIFY(timersDueWithin(TodayStore::saveDelayMs));
        QCOMPARE(saved.size(), 2);
    }

    void anUnchangedStoreIsNotWrittenAgain()
    {
        // The save at the end of a run writes only what the file lacks: an
        // unchanged store leaves the file as it is, a change and the old
        // done tasks the load dropped are written.
        const auto inode = [this] {
            struct stat st {};
            return ::stat(QFile::encodeName(m_path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        {
            // A store with nothing in it still makes its file.
            QVERIFY(store()->saveNow());
            QVERIFY(inode() != 0);
        }
        {
            auto s = store();
            (void)s->addTask(QStringLiteral("alt"));
            (void)s->addTask(QStringLiteral("bleibt"));
            s->toggle(s->data().tasks.at(0));
            QVERIFY(s->saveNow());
        }
        const ino_t written = inode();
        QVERIFY(written != 0);
        {
            auto s = store();
            QSignalSpy saved(s.get(), &TodayStore::saved);
            QVERIFY(s->saveNow());
            QCOMPARE(inode(), written);
            QCOMPARE(saved.size(), 0);
            s->setNote(QStringLiteral("neu"));
            QVERIFY(s->saveNow());
            QVERIFY(inode() != written);
            QCOMPARE(onDisk().value(QStringLiteral("note")).toString(), QStringLiteral("neu"));
        }
        // A week and more later the done task goes at the load, and that is written.
        m_now = m_now.addDays(8);
        const ino_t before = inode();
        {
            auto s = store();
            QCOMPARE(s->data().tasks.size(), 1);
            QVERIFY(s->saveNow());
        }
        QVERIFY(inode() != before);
        QCOMPARE(onDisk().value(QStringLiteral("tasks")).toArray().size(), 1);
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("setAside");
        const QByteArray good = read(QStringLiteral(QUELLIX_TEST_DATA "/today/stored.json"));
        QByteArray noHidden = good;
        noHidden.replace("\"hiddenCards\"", "\"hidden\"");
        QByteArray unknownCard = good;
        unknownCard.replace("\"events\"", "\"weather\"");
        QTest::newRow("stored form") << good << false;
        QTest::newRow("no hiddenCards") << noHidden << true;
        QTest::newRow("unknown card") << unknownCard << true;
        QTest::newRow("cut") << good.left(good.size() / 2) << true;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void loading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, setAside);
        write(m_path, bytes);
        auto s = store();
        if (!setAside) {
            QCOMPARE(s->data().tasks.size(), 2);
            QCOMPARE(s->data().focusMinutes, 30);
            QVERIFY(!s->setAsideAs());
            // A notice is posted from the load; what is posted after it runs later.
            QVERIFY(postedBeforeRan());
            QVERIFY(m_toasts.isEmpty());
            return;
        }
        QCOMPARE(s->data(), [] {
            TodayData fresh;
            return fresh;
        }());
        QVERIFY(s->setAsideAs());
        QCOMPARE(read(*s->setAsideAs()), bytes);
        QVERIFY(!QFileInfo::exists(m_path));
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts.size(), 1, patience);
        QVERIFY(m_toasts.at(0).warm);
        QVERIFY2(m_toasts.at(0).text.contains(QFileInfo(*s->setAsideAs()).fileName()), qPrintable(m_toasts.at(0).text));
        // The next save writes a fresh file and leaves the old one alone.
        (void)s->addTask(QStringLiteral("neu"));
        s->saveNow();
        QCOMPARE(read(*s->setAsideAs()), bytes);
        QCOMPARE(onDisk().value(QStringLiteral("tasks")).toArray().size(), 1);
    }

    void loadingBoundsTheFocusMinutes_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("zero") << 0 << 5;
        QTest::newRow("huge") << 2000000000 << 180;
        QTest::newRow("ordinary") << 45 << 45;
    }
    void loadingBoundsTheFocusMinutes()
    {
        QFETCH(int, stored);
        QFETCH(int, used);
        TodayData data;
        data.focusMinutes = stored;
        QVERIFY(JSONFile<TodayData>(m_path).save(data));
        auto s = store();
        QCOMPARE(s->data().focusMinutes, used);
        QCOMPARE(s->focusLength(), used * 60.0);
    }

    void loadingDropsOldDoneTasks()
    {
        TodayData data;
        for (qint64 ago : {qint64(604800), qint64(604801)}) {
            TaskItem t(QString::number(ago), m_now.addDays(-10));
            t.done = m_now.addSecs(-ago);
            data.tasks << t;
        }
        QVERIFY(JSONFile<TodayData>(m_path).save(data));
        auto s = store();
        QCOMPARE(s->data().tasks.size(), 1);
        QCOMPARE(s->data().tasks.at(0).title, QStringLiteral("604800"));
    }

    void anUnwritableFolderListsNoTaskItCannotKeep()
    {
        // A file where the folder should be: no one, not even root, writes there.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        write(blocker, "x");
        m_path = blocker + QStringLiteral("/today.json");
        auto s = store();
        QSignalSpy added(s.get(), &TodayStore::taskAdded);
        const QString reason = QStringLiteral("der Ordner lässt sich nicht anlegen, an seiner Stelle liegt eine Datei");
        const TodayStore::TaskAdd first = s->addTask(QStringLiteral("bleibt"));
        QVERIFY(first.task && !first.saved.kept());
        QCOMPARE(first.saved.reason, reason);
        QCOMPARE(m_toasts.size(), 1);
        // With its reason, in German.
        QCOMPARE(m_toasts.at(0).text, QStringLiteral("Heute konnte nicht gespeichert werden: ") + reason);
        QVERIFY(m_toasts.at(0).warm);
        // The list shows what a restart would find, and nothing was told of
        // a task that is not there.
        QVERIFY(s->data().tasks.isEmpty());
        QVERIFY(added.isEmpty());
        // The user's next try fails as well and is said again.
        QVERIFY(!s->addTask(QStringLiteral("noch eine")).saved.kept());
        QCOMPARE(m_toasts.size(), 2);
        QVERIFY(s->openTasks().isEmpty());
        // The note being typed stays, marked unsaved; the write after the
        // pause, which nobody asked for, says nothing again within the minute.
        QSignalSpy marked(s.get(), &TodayStore::unsavedChanged);
        s->setNote(QStringLiteral("Gedanke"));
        QVERIFY(marked.wait(TodayStore::saveDelayMs * 10));
        QCOMPARE(s->data().note, QStringLiteral("Gedanke"));
        QCOMPARE(s->noteUnsaved(), reason);
        QCOMPARE(m_toasts.size(), 2);
        QVERIFY(added.isEmpty());
    }

    void nothingIsWrittenAfterARestore()
    {
        auto s = store();
        s->setNote(QStringLiteral("alt"));
        s->saveNow();
        write(m_path, "restored");
        s->setNote(QStringLiteral("nach dem Import"));
        Backup::markRestoreCompleted();
        s->saveNow();
        QVERIFY(!s->savePending());
        QVERIFY(timersDueWithin(TodayStore::saveDelayMs));
        QCOMPARE(read(m_path), QByteArray("restored"));
    }

    void focus_data()
    {
        QTest::addColumn<int>("elapsedSeconds");
        QTest::addColumn<qint64>("recorded");
        QTest::newRow("10:29") << 629 << qint64(10);
        QTest::newRow("10:30") << 630 << qint64(11);
        QTest::newRow("0:29") << 29 << qint64(0);
    }
    void focus()
    {
        QFETCH(int, elapsedSeconds);
        QFETCH(qint64, recorded);
        auto s = store();
        int started = 0, ended = 0, done = 0;
        m_heard.started = [&] { ++started; };
        m_heard.ended = [&] { ++ended; };
        m_heard.finished = [&] { ++done; };
        s->startFocus();
        s->startFocus();
        QCOMPARE(started, 1);
        m_now = m_now.addSecs(elapsedSeconds);
        s->stopFocus();
        QCOMPARE(ended, 1);
        QCOMPARE(done, 0);
        QCOMPARE(s->data().focus.isEmpty() ? 0 : s->data().focus.at(0).minutes, recorded);
        QVERIFY(!s->focusActive());
        QCOMPARE(s->focusLength(), 25 * 60.0);
    }

    void focusPausesAdjustsAndRunsOut()
    {
        auto s = store();
        int started = 0;
        QStringList calls;
        m_heard.started = [&] { ++started; };
        m_heard.ended = [&] { calls << "ended"; };
        m_heard.finished = [&] { calls << "done"; };
        s->startFocus();
        m_now = m_now.addSecs(600);
        s->pauseFocus();
        QCOMPARE(s->focusPausedRemaining(), std::optional<double>(900));
        m_now = m_now.addSecs(3600);
        QCOMPARE(s->focusRemaining(m_now), 900.0);
        s->startFocus();
        QCOMPARE(started, 1);
        QCOMPARE(s->focusEnd(), std::optional<QDateTime>(m_now.addSecs(900)));

        // −5 with 3 minutes left: a minute stays, the plan shrinks by two.
        m_now = m_now.addSecs(720);
        s->adjustFocus(-5);
        QCOMPARE(s->focusRemaining(m_now), 60.0);
        QCOMPARE(s->focusLength(), 23 * 60.0);
        QCOMPARE(s->focusRemaining(m_now.addSecs(3600)), 0.0);
        s->setFocusMinutes(50);
        QCOMPARE(s->focusLength(), 23 * 60.0);

        // Runs out on the tick, after midnight: counted for the new day.
        m_now = at(12, 23, 59, 50);
        s->start();
        QCOMPARE(calls, (QStringList{"ended", "done"}));
        QCOMPARE(s->data().focus.size(), 1);
        QCOMPARE(s->data().focus.at(0), (FocusEntry{at(12, 0, 0), 23}));
        QCOMPARE(s->focusLength(), 50 * 60.0);
        s->stop();

        // A session that ends after midnight counts for the day it ends on.
        s->setFocusMinutes(20);
        m_now = at(12, 23, 50, 0);
        s->startFocus();
        m_now = at(13, 0, 10, 30);
        s->start();
        QCOMPARE(s->data().focus.size(), 2);
        QCOMPARE(s->data().focus.at(1), (FocusEntry{at(13, 0, 0), 20}));
        s->stop();

        // Idle: adjusting changes the configured minutes, within 5...180.
        s->adjustFocus(5);
        QCOMPARE(s->data().focusMinutes, 25);
        s->adjustFocus(-30);
        QCOMPARE(s->data().focusMinutes, 5);
        s->setFocusMinutes(4);
        QCOMPARE(s->data().focusMinutes, 5);
        s->setFocusMinutes(181);
        QCOMPARE(s->data().focusMinutes, 180);
        QCOMPARE(s->focusLength(), 180 * 60.0);
        // Stopping while idle records nothing but still reports the end.
        calls.clear();
        s->stopFocus();
        QCOMPARE(calls, QStringList{"ended"});
        QCOMPARE(s->data().focus.size(), 2);
    }

    void quickTimer()
    {
        auto timer = QuickTimer::makeForTesting(m_heard, [this] { return m_now; });
        int done = 0;
        m_heard.timerDone = [&done] { ++done; };
        timer->start(10);
        QCOMPARE(timer->length(), 600.0);
        QCOMPARE(timer->end(), std::optional<QDateTime>(m_now.addSecs(600)));
        QVERIFY(timer->running());
        // Restarted: only the new countdown counts.
        timer->start(0);
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, patience);
        QVERIFY(!timer->running());
        QCOMPARE(timer->length(), 0.0);
        // Rung once: two of its checks' intervals later, it has not again.
        QVERIFY(timersDueWithin(2 * QuickTimer::checkMs));
        QCOMPARE(done, 1);

        timer->start(0.5);
        QCOMPARE(timer->length(), 30.0);
        timer->cancel();
        QVERIFY(!timer->running());
        QCOMPARE(timer->length(), 30.0);

        // An end set from outside shows as running but never rings.
        timer->setEnd(m_now.addSecs(-5));
        QVERIFY(timer->running());
        QVERIFY(timersDueWithin(2 * QuickTimer::checkMs));
        QCOMPARE(done, 1);
    }

    void shelf()
    {
        auto shelf = Shelf::makeForTesting();
        QSignalSpy changes(shelf.get(), &Shelf::filesChanged);
        const QString a = m_dir.filePath(QStringLiteral("a.txt"));
        const QString b = m_dir.filePath(QStringLiteral("b.txt"));
        write(a, "a");
        write(b, "b");
        const QUrl ua = QUrl::fromLocalFile(a), ub = QUrl::fromLocalFile(b), uc = QUrl::fromLocalFile(m_dir.filePath("c.txt"));
        shelf->add({ua, ub, ua});
        QCOMPARE(shelf->files(), (QList<QUrl>{ua, ub}));
        shelf->add({ub, uc});
        QCOMPARE(shelf->files(), (QList<QUrl>{ua, ub, uc}));
        QCOMPARE(changes.size(), 2);
        shelf->remove(QUrl(QStringLiteral("https://example.org/x")));
        QCOMPARE(changes.size(), 3);
        QCOMPARE(shelf->files().size(), 3);
        shelf->add({QUrl(QStringLiteral("https://example.org/x"))});
        QFile::remove(a);
        shelf->prune();
        QCOMPARE(shelf->files(), QList<QUrl>{ub});
    }

    void airDrop_data()
    {
        QTest::addColumn<QByteArray>("devices");
        QTest::addColumn<bool>("localFile");
        QTest::addColumn<bool>("expected");
        QTest::newRow("a reachable phone") << QByteArray("d0c5a1b2_c3\n") << true << true;
        QTest::newRow("no device") << QByteArray("") << true << false;
        QTest::newRow("an id that looks like an option") << QByteArray("--help\n") << true << false;
        QTest::newRow("no local file") << QByteArray("d0c5a1b2_c3\n") << false << false;
    }
    void airDrop()
    {
        QFETCH(QByteArray, devices);
        QFETCH(bool, localFile);
        QFETCH(bool, expected);
        const QString bin = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(bin);
        const QString log = bin + QStringLiteral("/calls");
        script(bin, QStringLiteral("kdeconnect-cli"),
               "echo \"$@\" >> '" + log.toUtf8() + "'\n"
               "case \"$1\" in --list-available) printf '" + devices + "';; esac\n");
        qputenv("PATH", bin.toUtf8() + ':' + m_oldPath);
        const QString file = m_dir.filePath(QStringLiteral("foto.jpg"));
        write(file, "jpg");
        const QUrl url = localFile ? QUrl::fromLocalFile(file) : QUrl(QStringLiteral("https://example.org/foto.jpg"));
        std::optional<bool> result;
        Shelf::airDrop({url}, this, [&result](bool ok) { result = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), patience);
        QCOMPARE(*result, expected);
        const QByteArray calls = read(log);
        if (expected)
            QCOMPARE(calls, "--list-available --id-only\n--device d0c5a1b2_c3 --share " + file.toUtf8() + "\n");
        else
            QVERIFY(!calls.contains("--share"));
    }

    void glassIsTheFreedesktopCompleteSound()
    {
        QCOMPARE(SystemSound::freedesktopName(QStringLiteral("Glass")), QStringLiteral("complete"));
        QVERIFY(SystemSound::freedesktopName(QStringLiteral("Unbekannt")).isEmpty());
        const QString bin = m_dir.filePath(QStringLiteral("sound-bin"));
        QDir().mkpath(bin);
        const QString log = bin + QStringLiteral("/played");
        script(bin, QStringLiteral("canberra-gtk-play"), "echo \"$@\" > '" + log.toUtf8() + "'\n");
        qputenv("PATH", bin.toUtf8() + ':' + m_oldPath);
        auto timer = QuickTimer::makeForTesting(m_heard, [this] { return m_now; });
        bool done = false;
        m_heard.timerDone = [&done] { done = true; };
        timer->start(0);
        QTRY_VERIFY_WITH_TIMEOUT(done, patience);
        QTRY_COMPARE_WITH_TIMEOUT(read(log), QByteArray("--id=complete\n"), patience);
    }
};

QTEST_GUILESS_MAIN(TestTodayStore)
#include "tst_today_store.moc"
