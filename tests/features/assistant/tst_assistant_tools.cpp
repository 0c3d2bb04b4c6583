#include "features/assistant/assistant_tools.h"
#include "features/calendar/calendar_service.h"
#include "features/today/quick_timer.h"
#include "features/today/today_store.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Fixture final : AssistantTools::Outside {
    Fixture()
        : today(TodayStore::makeForTesting(dir.filePath(QStringLiteral("today.json")), [this] { return now; },
                                           [] { return QTimeZone("Europe/Zurich"); })),
          timer(QuickTimer::makeForTesting([this] { return now; })),
          tools(*today, *timer, CalendarService::shared(), *this, QLocale(QLocale::German, QLocale::Switzerland))
    {
    }
    QList<DesktopEntry> installedApps() const override
    {
        return QList<DesktopEntry>{{QStringLiteral("org.gnome.Nautilus.desktop"), QStringLiteral("Dateien")},
                                   {QStringLiteral("firefox-esr.desktop"), QStringLiteral("Firefox ESR")},
                                   {QStringLiteral("firefox.desktop"), QStringLiteral("Firefox")}};
    }
    void openApp(const DesktopEntry& entry) override { opened.append(entry.id); }
    void addAppointment(const QString& title, const QDateTime& start, qint64, bool allDay,
                        std::function<void(const Appointments::Result&)> done) override
    {
        saved.append({title, start, allDay});
        later = [done] { done(Appointments::Result{Appointments::Result::Kind::calendar, {}}); };
        if (answerAtOnce)
            later();
    }

    struct Saved {
        QString title;
        QDateTime start;
        bool allDay;
    };
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone("Europe/Zurich"));
    std::unique_ptr<TodayStore> today;
    std::unique_ptr<QuickTimer> timer;
    QStringList opened;
    QList<Saved> saved;
    /// The calendar answers within the call, or when the test says so.
    bool answerAtOnce = true;
    std::function<void()> later;
    AssistantTools tools;

    /// The reply of one call; empty while none came.
    QString call(const QString& name, const QString& arguments)
    {
        QString answer;
        tools.call(name, arguments, [&answer](const QString& reply) { answer = reply; });
        return answer;
    }
};

} // namespace

class TestAssistantTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addTask_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<qint64>("reminderSeconds"); // -1: none
        QTest::newRow("no reminder") << QStringLiteral(R"({"title":"Milch kaufen","remindInMinutes":0})")
                                     << QStringLiteral("Aufgabe «Milch kaufen» hinzugefügt.") << 1 << qint64(-1);
        QTest::newRow("reminder") << QStringLiteral(R"({"title":"Anruf","remindInMinutes":15})")
                                  << QStringLiteral("Aufgabe «Anruf» hinzugefügt, Erinnerung in 15 Minuten.") << 1
                                  << qint64(900);
        QTest::newRow("reminder left out") << QStringLiteral(R"({"title":"Anruf"})")
                                           << QStringLiteral("Aufgabe «Anruf» hinzugefügt.") << 1 << qint64(-1);
        QTest::newRow("blank title") << QStringLiteral(R"({"title":"   ","remindInMinutes":5})")
                                     << QStringLiteral("Keine Aufgabe angelegt: Der Titel ist leer.") << 0 << qint64(-1);
        QTest::newRow("past a year")
            << QStringLiteral(R"({"title":"Später","remindInMinutes":1000000000})")
            << QStringLiteral("Keine Aufgabe angelegt: Eine Erinnerung geht höchstens ein Jahr voraus.") << 0 << qint64(-1);
        QTest::newRow("title of another type") << QStringLiteral(R"({"title":42,"remindInMinutes":0})")
                                               << QStringLiteral("Die Angaben für addTask passen nicht; nichts wurde geändert.")
                                               << 0 << qint64(-1);
        QTest::newRow("no JSON") << QStringLiteral("{\"title\":\"Milch")
                                 << QStringLiteral("Die Angaben für addTask passen nicht; nichts wurde geändert.") << 0
                                 << qint64(-1);
    }
    void addTask()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, reply);
        QFETCH(int, tasks);
        QFETCH(qint64, reminderSeconds);
        Fixture f;
        (void)f.today->addTask(QStringLiteral("Vorher"));
        QCOMPARE(f.call(QStringLiteral("addTask"), arguments), reply);
        const QList<TaskItem> open = f.today->openTasks();
        QCOMPARE(open.size(), 1 + tasks);
        QVERIFY(!open.constFirst().remindAt); // never another task's reminder
        if (reminderSeconds >= 0)
            QCOMPARE(f.now.secsTo(*open.constLast().remindAt), reminderSeconds);
        else
            QVERIFY(!open.constLast().remindAt);
    }

    void startTimer_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<double>("seconds"); // 0: not started
        QTest::newRow("25") << QStringLiteral(R"({"minutes":25})") << QStringLiteral("Timer für 25 Minuten läuft.") << 1500.0;
        QTest::newRow("600") << QStringLiteral(R"({"minutes":600})") << QStringLiteral("Timer für 600 Minuten läuft.") << 36000.0;
        const QString range = QStringLiteral("Kein Timer gestartet: Ein Timer dauert 1 bis 600 Minuten.");
        QTest::newRow("zero") << QStringLiteral(R"({"minutes":0})") << range << 0.0;
        QTest::newRow("601") << QStringLiteral(R"({"minutes":601})") << range << 0.0;
        QTest::newRow("billion") << QStringLiteral(R"({"minutes":1000000000})") << range << 0.0;
        QTest::newRow("text") << QStringLiteral(R"({"minutes":"25"})")
                              << QStringLiteral("Die Angaben für startTimer passen nicht; nichts wurde geändert.") << 0.0;
    }
    void startTimer()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, reply);
        QFETCH(double, seconds);
        Fixture f;
        QCOMPARE(f.call(QStringLiteral("startTimer"), arguments), reply);
        QCOMPARE(f.timer->running(), seconds > 0);
        QCOMPARE(f.timer->remaining(f.now), seconds);
    }

    void focusAndApps()
    {
        Fixture f;
        QCOMPARE(f.call(QStringLiteral("startFocus"), QStringLiteral(R"({"start":true})")),
                 QStringLiteral("Fokus läuft, 25 Minuten."));
        QVERIFY(f.today->focusRunning());

        QCOMPARE(f.call(QStringLiteral("openApp"), QStringLiteral(R"({"name":"firefox"})")),
                 QStringLiteral("Firefox wird geöffnet."));
        QCOMPARE(f.call(QStringLiteral("openApp"), QStringLiteral(R"({"name":"Fire"})")),
                 QStringLiteral("Firefox ESR wird geöffnet."));
        QCOMPARE(f.call(QStringLiteral("openApp"), QStringLiteral(R"({"name":"Safari"})")),
                 QStringLiteral("Keine App namens «Safari» gefunden."));
        QCOMPARE(f.opened, (QStringList{QStringLiteral("firefox.desktop"), QStringLiteral("firefox-esr.desktop")}));
        QCOMPARE(f.call(QStringLiteral("deleteAll"), QStringLiteral("{}")),
                 QStringLiteral("Das Werkzeug «deleteAll» gibt es nicht."));
    }

    void addEvent()
    {
        Fixture f;
        QCOMPARE(f.call(QStringLiteral("addEvent"),
                              QStringLiteral(R"({"title":"Zahnarzt","date":"5.3.2026","time":"14:30","durationMinutes":60})")),
                 QStringLiteral("Datum «5.3.2026 14:30» nicht verstanden."));
        QVERIFY(f.saved.isEmpty());
        const QString timed = f.call(QStringLiteral("addEvent"),
                                           QStringLiteral(R"({"title":"Zahnarzt","date":"2026-03-05","time":"14:30","durationMinutes":60})"));
        QVERIFY2(timed.startsWith(QStringLiteral("Termin «Zahnarzt» am ")) && timed.contains(QStringLiteral(" 14:30 ")),
                 qPrintable(timed));
        QVERIFY(timed.endsWith(QStringLiteral(" im Kalender gespeichert.")));
        f.call(QStringLiteral("addEvent"), QStringLiteral(R"({"title":"Ferien","date":"2026-03-06","time":" "})"));
        QCOMPARE(f.saved.size(), 2);
        QCOMPARE(f.saved.at(0).start, QDateTime(QDate(2026, 3, 5), QTime(14, 30), QTimeZone("Europe/Zurich")));
        QVERIFY(!f.saved.at(0).allDay);
        QVERIFY(f.saved.at(1).allDay);
        QCOMPARE(f.saved.at(1).start, QDateTime(QDate(2026, 3, 6), QTime(0, 0), QTimeZone("Europe/Zurich")));
    }

    void addEventAnswersOnceTheCalendarHas()
    {
        Fixture f;
        f.answerAtOnce = false;
        QStringList replies;
        f.tools.call(QStringLiteral("addEvent"), QStringLiteral(R"({"title":"Zahnarzt","date":"2026-03-05","time":"14:30"})"),
                     [&replies](const QString& reply) { replies << reply; });
        QVERIFY(replies.isEmpty());
        f.later();
        QCOMPARE(replies.size(), 1);
        QVERIFY2(replies.constFirst().endsWith(QStringLiteral(" im Kalender gespeichert.")), qPrintable(replies.constFirst()));
    }

    void todayEventsReadsTheCalendarAndTasks()
    {
        Fixture f;
        (void)f.today->addTask(QStringLiteral("Milch kaufen"));
        CalendarService::shared().setAccess(CalendarService::Access::notDetermined);
        QCOMPARE(f.call(QStringLiteral("todayEvents"), QStringLiteral(R"({"include":true})")),
                 CalendarService::noCalendarText() + QStringLiteral("\nOffene Aufgaben: Milch kaufen"));
        CalendarService::shared().setAccess(CalendarService::Access::fullAccess);
        CalendarService::shared().setToday({});
        QCOMPARE(f.call(QStringLiteral("todayEvents"), QString()),
                 QStringLiteral("Heute keine Termine.\nOffene Aufgaben: Milch kaufen"));
        CalendarService::shared().setAccess(CalendarService::Access::notDetermined);
    }
};

QTEST_MAIN(TestAssistantTools)
#include "tst_assistant_tools.moc"
