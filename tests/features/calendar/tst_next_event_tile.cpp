// The next-event tile: its relative-time line, its three faces, and the join
// button that opens the meeting's current https link.
#include "features/calendar/calendar_service.h"
#include "features/calendar/views/next_event_tile.h"
#include "ui/island_pill_button.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

namespace {

const QDateTime now(QDate(2030, 5, 6), QTime(9, 30));

CalendarService::Event eventAt(const QDateTime& start, std::optional<QUrl> link = std::nullopt)
{
    CalendarService::Event e{"work\nplanning\n", "Planung Quartal", start, start.addSecs(3600), false, std::nullopt,
                             std::nullopt};
    if (link)
        e.meeting = CalendarService::Meeting{"Zoom", *link};
    return e;
}

QString text(QWidget& tile, const char* name)
{
    auto* label = tile.findChild<QLabel*>(QLatin1String(name));
    // A title laid out on two lines reads as one.
    return label && label->isVisibleTo(&tile) ? QString(label->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
}

void keepReference(QWidget& tile, const char* name)
{
    if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
        tile.grab().save(QStringLiteral(QUELLIX_TEST_DATA "/calendar/") + QLatin1String(name));
}

} // namespace

class TestNextEventTile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
        CalendarService::shared().setAccess(CalendarService::Access::fullAccess);
        CalendarService::shared().setNext(std::nullopt);
    }

    void relative_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("in 30 s") << 30 << "In 1 Min.";
        QTest::newRow("in 59:59") << 59 * 60 + 59 << "In 59 Min.";
        QTest::newRow("in an hour") << 3600 << "Um 10:30";
        QTest::newRow("now") << 0 << "Läuft seit 0 Min.";
        QTest::newRow("30 s ago") << -30 << "Läuft seit 0 Min.";
        QTest::newRow("three hours ago") << -3 * 3600 << "Läuft seit 180 Min.";
    }
    void relative()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(NextEventTile::relative(eventAt(now.addSecs(seconds)), now), text);
    }

    void faces()
    {
        CalendarService& calendar = CalendarService::shared();
        QList<QUrl> opened;
        NextEventTile tile(calendar, [&opened](const QUrl& url) { opened.append(url); }, [] { return now; });
        tile.resize(tile.sizeHint());
        auto* join = tile.findChild<IslandPillButton*>(QStringLiteral("join"));
        QVERIFY(join);

        calendar.setAccess(CalendarService::Access::restricted);
        QCOMPARE(text(tile, "message"), CalendarService::noCalendarText());
        keepReference(tile, "next_event_notice.png");
        calendar.setAccess(CalendarService::Access::fullAccess);
        QCOMPARE(text(tile, "message"), QStringLiteral("Heute nichts mehr geplant"));

        calendar.setNext(eventAt(now.addSecs(20 * 60)));
        QCOMPARE(text(tile, "title"), QStringLiteral("Planung Quartal"));
        QCOMPARE(text(tile, "relative"), QStringLiteral("In 20 Min."));
        QCOMPARE(text(tile, "time"), QStringLiteral("09:50"));
        QVERIFY(!join->isVisibleTo(&tile));
        keepReference(tile, "next_event_soon.png");

        calendar.setNext(eventAt(now.addSecs(5 * 60), QUrl("https://firma.zoom.us/j/1")));
        QVERIFY(join->isVisibleTo(&tile));
        QVERIFY(text(tile, "time").isEmpty());
        QCOMPARE(join->toolTip(), QStringLiteral("Beitreten · Zoom"));
        QCOMPARE(join->accessibleName(), QStringLiteral("Beitreten, Zoom"));
        keepReference(tile, "next_event_join.png");

        // Re-linked since drawn: the press opens the link the event has now.
        calendar.setNext(eventAt(now.addSecs(5 * 60), QUrl("https://firma.zoom.us/j/2")));
        join->click();
        QCOMPARE(opened, QList<QUrl>{QUrl("https://firma.zoom.us/j/2")});
    }
};

QTEST_MAIN(TestNextEventTile)
#include "tst_next_event_tile.moc"
