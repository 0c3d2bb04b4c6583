#include "features/island/tiles/rules/converter.h"
#include "features/island/tiles/rules/converter_answer.h"
#include "features/island/tiles/rules/frankfurter.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using Converter::Query;

Q_DECLARE_METATYPE(std::optional<Query>)

namespace {

QDateTime noonUtc(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc()); }

} // namespace

class TstConverter final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<Query>>("query");
        const auto none = std::optional<Query>();
        QTest::newRow("units") << "5 km in mi" << std::optional(Query::unit(5, "km", "mi"));
        QTest::newRow("degree signs") << "100 °F in °C" << std::optional(Query::unit(100, "f", "c"));
        QTest::newRow("decimal comma") << "1,5 kg in lb" << std::optional(Query::unit(1.5, "kg", "lb"));
        QTest::newRow("grouping apostrophe") << "1’000 m in km" << std::optional(Query::unit(1000, "m", "km"));
        QTest::newRow("grouping comma") << "1,000.50 usd in chf" << std::optional(Query::currency(1000.5, "USD", "CHF"));
        QTest::newRow("grouping point, decimal comma") << "1.234,5 m in km" << std::optional(Query::unit(1234.5, "m", "km"));
        QTest::newRow("target is the key in") << "10 cm in in" << std::optional(Query::unit(10, "cm", "in"));
        QTest::newRow("first in splits") << "5 in in cm" << none;
        QTest::newRow("connector order, not position") << "5 in to cm" << none;
        QTest::newRow("bare equals") << "100chf=eur" << std::optional(Query::currency(100, "CHF", "EUR"));
        QTest::newRow("symbol in front") << "$20 nach chf" << std::optional(Query::currency(20, "USD", "CHF"));
        QTest::newRow("names") << "50 fr. zu euro" << std::optional(Query::currency(50, "CHF", "EUR"));
        QTest::newRow("any three letters") << "100 abc in eur" << std::optional(Query::currency(100, "ABC", "EUR"));
        QTest::newRow("kinds differ") << "5 km in kg" << none;
        QTest::newRow("no connector") << "5 km" << none;
        QTest::newRow("trailing connector trimmed away") << "5 km in" << none;
        QTest::newRow("empty target") << "5 km =" << none;
        QTest::newRow("no number") << "km in mi" << none;
        QTest::newRow("clock") << "15:00 zürich in tokio" << std::optional(Query::time(15, 0, "Europe/Zurich", "Asia/Tokyo"));
        QTest::newRow("clock with uhr") << "9.30 uhr new york in berlin"
                                        << std::optional(Query::time(9, 30, "America/New_York", "Europe/Berlin"));
        QTest::newRow("hour too large") << "24:00 zürich in tokio" << none;
        QTest::newRow("unknown place") << "15:00 atlantis in tokio" << none;
        QTest::newRow("place required") << "15:00 in tokio" << none;
        // The symbol form hands the rest to the number reader unfiltered.
        QTest::newRow("overflowing exponent") << "$1e400 in chf" << none;
        QTest::newRow("hex number") << "$0x10 in chf" << none;
        QTest::newRow("infinity") << "$inf in chf" << none;
        QTest::newRow("two decimal points") << "1.2.3 m in km" << none;
    }

    void parsing()
    {
        QFETCH(QString, line);
        QFETCH(std::optional<Query>, query);
        const std::optional<Query> got = Converter::parse(line);
        QCOMPARE(got.has_value(), query.has_value());
        if (query)
            QCOMPARE(*got, *query);
    }

    void answers_data()
    {
        // Expected texts checked with GNU units.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("km to mi") << "5 km in mi" << "3.107";
        QTest::newRow("fahrenheit") << "100 °F in °C" << "37.778";
        QTest::newRow("kelvin") << "0 k in c" << "-273.15";
        QTest::newRow("below zero") << "-5 c in f" << "23";
        QTest::newRow("pounds") << "1,5 kg in lb" << "3.307";
        QTest::newRow("grouped") << "1’000 m in km" << "1";
        QTest::newRow("grouped mark, decimal comma") << "1.234,5 m in cm" << "123’450";
        QTest::newRow("fluid ounces") << "1 l in floz" << "33.814";
    }

    void answers()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        const std::optional<Query> q = Converter::parse(line);
        QVERIFY(q);
        const std::optional<double> value = Converter::convertUnit(q->value, q->from, q->to);
        QVERIFY(value);
        QCOMPARE(Converter::format(*value, false), shown);
    }

    void currencies()
    {
        const Converter::Rates rates{{"CHF", 0.94}, {"USD", 1.05}, {"ZZZ", 0}};
        QCOMPARE(*Converter::convertCurrency(10, "EUR", "EUR", {}), 10.0);
        QCOMPARE(*Converter::convertCurrency(94, "CHF", "EUR", rates), 100.0);
        QVERIFY(qFuzzyCompare(*Converter::convertCurrency(94, "CHF", "USD", rates), 105.0));
        QVERIFY(!Converter::convertCurrency(1, "ABC", "EUR", rates));
        QVERIFY(!Converter::convertCurrency(1, "EUR", "ABC", rates));
        // A zero rate would answer 0 or infinity: no answer.
        QVERIFY(!Converter::convertCurrency(1, "ZZZ", "EUR", rates));
        QVERIFY(!Converter::convertCurrency(1, "EUR", "ZZZ", rates));
    }

    void clockTimes_data()
    {
        // Expected times checked with `TZ=… date -d`.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QDateTime>("on");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("days");
        const QDateTime winter = noonUtc(2026, 12, 14);
        QTest::newRow("same day") << "15:00 zürich in tokio" << winter << "23:00" << 0;
        QTest::newRow("next day") << "20:00 zürich in tokio" << winter << "04:00" << 1;
        QTest::newRow("day before") << "8:00 tokio in la" << winter << "15:00" << -1;
        QTest::newRow("winter offset") << "9.30 uhr new york in berlin" << winter << "15:30" << 0;
        QTest::newRow("summer in zürich") << "12:00 zürich in utc" << noonUtc(2026, 7, 1) << "10:00" << 0;
    }

    void clockTimes()
    {
        QFETCH(QString, line);
        QFETCH(QDateTime, on);
        QFETCH(QString, at);
        QFETCH(int, days);
        const std::optional<Query> q = Converter::parse(line);
        QVERIFY(q && q->kind == Query::Kind::time);
        const auto got = Converter::convertTime(q->hour, q->minute, q->from, q->to, on);
        QVERIFY(got);
        QCOMPARE(QString::asprintf("%02d:%02d", got->hour, got->minute), at);
        QCOMPARE(got->dayOffset, days);
    }

    void daylightSavingEdges()
    {
        // 02:30 does not happen in Zürich on 29 March 2026: no answer
        // rather than the shifted 03:30.
        QVERIFY(!Converter::convertTime(2, 30, "Europe/Zurich", "Asia/Tokyo", noonUtc(2026, 3, 29)));
        // 02:30 happens twice on 25 October 2026; either reading is a real one.
        const auto twice = Converter::convertTime(2, 30, "Europe/Zurich", "UTC", noonUtc(2026, 10, 25));
        QVERIFY(twice);
        QVERIFY(twice->minute == 30 && (twice->hour == 0 || twice->hour == 1));
        QVERIFY(!Converter::convertTime(10, 0, "Mars/Olympus", "UTC", noonUtc(2026, 1, 1)));
    }

    void formatting_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("text");
        QTest::newRow("groups") << 1234567.891 << false << "1’234’567.89";
        QTest::newRow("thousand") << 1000.0 << false << "1’000";
        QTest::newRow("half") << 0.5 << false << "0.5";
        QTest::newRow("three places") << 3.1068559 << false << "3.107";
        QTest::newRow("money keeps zeros") << -1234.5 << true << "-1’234.50";
        QTest::newRow("negative") << -273.15 << false << "-273.15";
        QTest::newRow("rounds up a place") << 99.9996 << false << "100";
        QTest::newRow("small") << 0.00012345 << false << "0.0001";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << "–";
        QTest::newRow("nan") << std::nan("") << true << "–";
    }

    void formatting()
    {
        QFETCH(double, value);
        QFETCH(bool, money);
        QFETCH(QString, text);
        QCOMPARE(Converter::format(value, money), text);
    }

    void labels()
    {
        QCOMPARE(Converter::label("floz"), QStringLiteral("fl oz"));
        QCOMPARE(Converter::label("kmh"), QStringLiteral("km/h"));
        QCOMPARE(Converter::label("xyz"), QStringLiteral("xyz"));
    }

    void tileAnswers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("withRates");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("detail");
        QTest::newRow("unit") << "5 km in mi" << false << false << "3.107 mi" << "5 km";
        QTest::newRow("currency") << "100 chf in eur" << true << false << "106.38 EUR"
                                  << "100.00 CHF · Kurs der EZB vom 12.12.";
        QTest::newRow("between two rates") << "100 chf in usd" << true << false << "111.70 USD"
                                           << "100.00 CHF · Kurs der EZB vom 12.12.";
        QTest::newRow("no such rate") << "100 xyz in eur" << true << false << "–" << "Für XYZ oder EUR gibt es keinen Kurs";
        QTest::newRow("loading") << "100 chf in eur" << false << false << "–" << "Kurse werden geladen …";
        QTest::newRow("unreachable") << "100 chf in eur" << false << true << "–" << "Kurse nicht erreichbar";
        QTest::newRow("utc") << "10:00 london in utc" << false << false << "10:00" << "UTC, am selben Tag";
        QTest::newRow("place with a blank") << "10:00 zürich in new york" << false << false << "04:00"
                                            << "New York, am selben Tag";
        QTest::newRow("day after") << "20:00 zürich in tokio" << false << false << "04:00" << "Tokyo, am Tag danach";
        QTest::newRow("day before") << "8:00 tokio in la" << false << false << "15:00" << "Los Angeles, am Tag davor";
    }

    void tileAnswers()
    {
        QFETCH(QString, line);
        QFETCH(bool, withRates);
        QFETCH(bool, failed);
        QFETCH(QString, value);
        QFETCH(QString, detail);
        ConverterAnswer::RatesState rates;
        if (withRates)
            rates = {{{"CHF", 0.94}, {"USD", 1.05}}, QStringLiteral("2026-12-12"), false};
        rates.failed = failed;
        const auto got = ConverterAnswer::answer(line, rates, noonUtc(2026, 12, 14));
        QVERIFY(got);
        QCOMPARE(got->value, value);
        QCOMPARE(got->detail, detail);
    }

    void tileHints()
    {
        QVERIFY(!ConverterAnswer::answer(QStringLiteral("hallo"), {}, noonUtc(2026, 12, 14)));
        QVERIFY(!ConverterAnswer::answer(QStringLiteral("5 km in kg"), {}, noonUtc(2026, 12, 14)));
        const QString first = QStringLiteral("Geld, Masse, Zeit: «5 km in mi», «15:00 zürich in tokio»");
        QCOMPARE(ConverterAnswer::hint(QString()), first);
        QCOMPARE(ConverterAnswer::hint(QStringLiteral("   ")), first);
        QCOMPARE(ConverterAnswer::hint(QStringLiteral("hallo")), QStringLiteral("So: Zahl, Einheit, «in», Einheit"));
        QCOMPARE(ConverterAnswer::shortDay(QStringLiteral("2026-12-12")), QStringLiteral("12.12."));
        QCOMPARE(ConverterAnswer::shortDay(QStringLiteral("gestern")), QStringLiteral("gestern"));
        QCOMPARE(ConverterAnswer::shortDay(QString()), QString());
    }

    void frankfurterAnswers()
    {
        const auto ok = Frankfurter::decode(R"({"amount":1.0,"base":"EUR","date":"2026-12-12",
                                               "rates":{"CHF":0.9412,"USD":1.0523,"BAD":0,"NEG":-1}})");
        QVERIFY(ok);
        QCOMPARE(ok->day, QStringLiteral("2026-12-12"));
        QCOMPARE(ok->rates, (Converter::Rates{{"CHF", 0.9412}, {"USD", 1.0523}}));
        const auto empty = Frankfurter::decode(R"({"date":"2026-12-12","rates":{}})");
        QVERIFY(empty && empty->rates.isEmpty());
        QVERIFY(!Frankfurter::decode(R"({"rates":{"CHF":0.94}})"));
        QVERIFY(!Frankfurter::decode(R"({"date":"2026-12-12","rates":{"CHF":"0.94"}})"));
        QVERIFY(!Frankfurter::decode("<html>Not found</html>"));
        QVERIFY(!Frankfurter::decode(QByteArray(Frankfurter::bodyCap + 1, ' ')));
    }
};

QTEST_APPLESS_MAIN(TstConverter)
#include "tst_converter.moc"
