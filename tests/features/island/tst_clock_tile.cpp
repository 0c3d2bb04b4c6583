#include "core/prefs.h"
#include "features/island/tiles/clock_tile.h"
#include "features/island/tiles/rules/clock_face.h"
#include "support/patience.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

#include <numbers>

class TstClockTile final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void monthGrids_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("days");
        // December 2026 begins on a Tuesday; June 2026 on a Monday; February
        // 2024 (leap) on a Thursday; March 2026 on a Sunday.
        QTest::newRow("de_CH Tuesday") << "de_CH" << QDate(2026, 12, 15) << 1 << 31;
        QTest::newRow("en_US Tuesday") << "en_US" << QDate(2026, 12, 15) << 2 << 31;
        QTest::newRow("de_CH starts on Monday") << "de_CH" << QDate(2026, 6, 30) << 0 << 30;
        QTest::newRow("de_CH starts on Sunday") << "de_CH" << QDate(2026, 3, 1) << 6 << 31;
        QTest::newRow("en_US starts on Sunday") << "en_US" << QDate(2026, 3, 1) << 0 << 31;
        QTest::newRow("leap February") << "de_CH" << QDate(2024, 2, 10) << 3 << 29;
    }
    void monthGrids()
    {
        QFETCH(QString, locale);
        QFETCH(QDate, date);
        QFETCH(int, lead);
        QFETCH(int, days);
        const QList<int> cells = ClockFace::monthCells(date, QLocale(locale).firstDayOfWeek());
        QCOMPARE(cells.size(), lead + days);
        QCOMPARE(cells.count(0), lead);
        QCOMPARE(cells.value(lead), 1);
        QCOMPARE(cells.last(), days);
    }

    void handsAtHalfPastThree()
    {
        const ClockFace::Hands h = ClockFace::hands(QTime(15, 30, 0));
        QCOMPARE(h.hour, 3.5 / 12 * 2 * std::numbers::pi);
        QCOMPARE(h.minute, std::numbers::pi); // straight down
        QCOMPARE(h.second, 0.0);
    }

    void tileFollowsLocaleAndSetting_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("time");
        QTest::newRow("de_CH") << "de_CH" << "14:05";
        QTest::newRow("en_US") << "en_US" << "2:05\u202FPM";
    }
    void tileFollowsLocaleAndSetting()
    {
        QFETCH(QString, locale);
        QFETCH(QString, time);
        QLocale::setDefault(QLocale(locale));
        Prefs::shared().setClockAnalog(false);
        const QDateTime at(QDate(2026, 12, 15), QTime(14, 5, 7));
        ClockTile tile(Prefs::shared(), [at] { return at; });
        tile.show();
        auto* label = tile.findChild<QLabel*>(QStringLiteral("time"));
        // Some locale data writes a plain blank before the marker.
        QCOMPARE(label->text().replace(QLatin1Char(' '), QChar(0x202F)), time);
        auto* watch = tile.findChild<QWidget*>(QStringLiteral("watch"));
        QVERIFY(!watch->isVisible());
        const QPoint textAt = label->mapTo(&tile, QPoint());
        Prefs::shared().setClockAnalog(true);
        QVERIFY(watch->isVisible());
        Prefs::shared().setClockAnalog(false);
        QVERIFY(!watch->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(label->mapTo(&tile, QPoint()), textAt, patience);
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(TstClockTile)
#include "tst_clock_tile.moc"
