#include "features/island/rules/island_nav_layout.h"
#include "kit/island_navigation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TstIslandNavigation final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ordering_data();
    void ordering();
    void visiblePages_data();
    void visiblePages();
    void titles_data();
    void titles();
    void tabWidth_data();
    void tabWidth();
    void defaultsAndRoundTrip();
    void decodesFieldByField_data();
    void decodesFieldByField();
};

static QStringList split(const char* s)
{
    return QString::fromUtf8(s).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void TstIslandNavigation::ordering_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("repeats and strangers") << split("ai,x,ai,home") << split("home,mac,ai") << split("ai,home,mac");
    QTest::newRow("empty order") << QStringList() << split("home,mac,ai") << split("home,mac,ai");
    QTest::newRow("no candidates") << split("ai,home") << QStringList() << QStringList();
    QTest::newRow("case matters") << split("AI,mac") << split("home,mac,ai") << split("mac,home,ai");
}

void TstIslandNavigation::ordering()
{
    QFETCH(QStringList, order);
    QFETCH(QStringList, all);
    QFETCH(QStringList, expected);
    IslandNavigation nav;
    nav.order = order;
    QCOMPARE(nav.ordered(all), expected);
}

void TstIslandNavigation::visiblePages_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("some hidden") << split("ai,home") << split("mac") << split("home,mac,ai,tools") << split("ai,home,tools");
    // The first candidate of the caller, not of the user, is what remains.
    QTest::newRow("all hidden") << split("ai,mac,home") << split("home,mac,ai") << split("home,mac,ai") << split("home");
    QTest::newRow("strangers hidden") << split("ai") << split("x,y") << split("home,mac,ai") << split("ai,home,mac");
    QTest::newRow("nothing at all") << QStringList() << split("home") << QStringList() << QStringList();
}

void TstIslandNavigation::visiblePages()
{
    QFETCH(QStringList, order);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, all);
    QFETCH(QStringList, expected);
    IslandNavigation nav;
    nav.order = order;
    nav.hidden = QSet<QString>(hidden.begin(), hidden.end());
    QCOMPARE(nav.visible(all), expected);
}

void TstIslandNavigation::titles_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    const QString fifty = QString(50, QLatin1Char('a'));
    // A family emoji is one character made of several code points joined by ZWJ.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
    QString rockets, rockets40, families, families40, mixed, mixed40;
    for (int i = 0; i < 41; ++i) {
        rockets += rocket;
        families += family;
        mixed += i % 2 ? QString::fromUtf8("e\xCC\x81") : rocket;
        if (i < 40) {
            rockets40 += rocket;
            families40 += family;
            mixed40 += i % 2 ? QString::fromUtf8("e\xCC\x81") : rocket;
        }
    }
    QTest::newRow("trimmed") << true << QStringLiteral("  Werkbank\n") << QStringLiteral("Werkbank");
    QTest::newRow("spaces only") << true << QStringLiteral("   ") << QStringLiteral("Start");
    QTest::newRow("empty") << true << QString() << QStringLiteral("Start");
    QTest::newRow("no entry") << false << QString() << QStringLiteral("Start");
    QTest::newRow("fifty letters") << true << fifty << fifty.left(40);
    QTest::newRow("41 emoji") << true << rockets << rockets40;
    QTest::newRow("41 joined emoji") << true << families << families40;
    QTest::newRow("combining accents") << true << mixed << mixed40;
    QTest::newRow("exactly forty") << true << rockets40 << rockets40;
}

void TstIslandNavigation::titles()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    IslandNavigation nav;
    if (present)
        nav.titles.insert(QStringLiteral("home"), stored);
    nav.titles.insert(QStringLiteral("mac"), QStringLiteral("Anderes"));
    QCOMPARE(nav.title(QStringLiteral("home"), QStringLiteral("Start")), expected);
}

void TstIslandNavigation::tabWidth_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("expected");
    QTest::newRow("9 in 180") << 9 << 180.0 << 20.0;
    QTest::newRow("4 in 90") << 4 << 90.0 << 22.0;
    QTest::newRow("3 in 200") << 3 << 200.0 << 28.0;
    QTest::newRow("9 in 100 overflows") << 9 << 100.0 << 18.0;
    QTest::newRow("no tabs") << 0 << 100.0 << 28.0;
    QTest::newRow("negative count") << -3 << 20.0 << 20.0;
    QTest::newRow("negative width") << 4 << -50.0 << 18.0;
}

void TstIslandNavigation::tabWidth()
{
    QFETCH(int, count);
    QFETCH(double, available);
    QFETCH(double, expected);
    QCOMPARE(IslandNavLayout::tabMinWidth(count, available), expected);
}

void TstIslandNavigation::defaultsAndRoundTrip()
{
    const IslandNavigation def;
    QCOMPARE(def, IslandNavigation());
    const QJsonObject o = def.toJson().toObject();
    QCOMPARE(o.value(QStringLiteral("labels")).toString(), QStringLiteral("icons"));
    QCOMPARE(o.value(QStringLiteral("placement")).toString(), QStringLiteral("besideNotch"));
    QCOMPARE(o.size(), 7);

    IslandNavigation nav;
    nav.order = split("ai,home,ai,zzz");
    nav.hidden = {QStringLiteral("mac"), QStringLiteral("x")};
    nav.placement = IslandNavigation::Placement::aboveTiles;
    nav.labels = IslandNavigation::Labels::all;
    nav.showsDate = false;
    nav.showsSettings = false;
    nav.titles = {{QStringLiteral("home"), QStringLiteral("  <b>Daheim</b> ")}};
    QVERIFY(nav != def);
    QCOMPARE(IslandNavigation::fromData(nav.toData()), nav);
    // Same record, same bytes: hidden is a set and must not reorder at random.
    IslandNavigation again = nav;
    again.hidden = {QStringLiteral("x"), QStringLiteral("mac")};
    QCOMPARE(again.toData(), nav.toData());

    IslandNavigation reordered = nav;
    reordered.order = split("home,ai,ai,zzz");
    QVERIFY(reordered != nav);
}

void TstIslandNavigation::decodesFieldByField_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray full = R"({"order":["ai","home"],"hidden":["mac"],"placement":"aboveTiles","labels":"all",)"
                            R"("showsDate":false,"showsSettings":false,"titles":{"home":"Daheim"}})";
    QTest::newRow("complete") << full << full;
    QTest::newRow("extra key") << QByteArray(R"({"order":["ai"],"hidden":[],"placement":"aboveTiles","labels":"all",)"
                                             R"("showsDate":false,"showsSettings":true,"titles":{},"colour":"red"})")
                               << QByteArray(R"({"order":["ai"],"hidden":[],"placement":"aboveTiles","labels":"all",)"
                                             R"("showsDate":false,"showsSettings":true,"titles":{}})");
    // A damaged field costs the user that field alone, not the arrangement.
    QTest::newRow("titles missing") << QByteArray(R"({"order":["ai","home"],"hidden":["mac"],"placement":"aboveTiles",)"
                                                  R"("labels":"all","showsDate":false,"showsSettings":false})")
                                    << QByteArray(R"({"order":["ai","home"],"hidden":["mac"],"placement":"aboveTiles",)"
                                                  R"("labels":"all","showsDate":false,"showsSettings":false,"titles":{}})");
    QTest::newRow("unknown labels") << QByteArray(R"({"order":["ai"],"hidden":["mac"],"placement":"aboveTiles",)"
                                                  R"("labels":"bold","showsDate":false,"showsSettings":false,"titles":{}})")
                                    << QByteArray(R"({"order":["ai"],"hidden":["mac"],"placement":"aboveTiles",)"
                                                  R"("labels":"icons","showsDate":false,"showsSettings":false,"titles":{}})");
    QTest::newRow("number as flag") << QByteArray(R"({"order":["ai"],"hidden":[],"placement":"besideNotch",)"
                                                  R"("labels":"selected","showsDate":1,"showsSettings":false,"titles":{}})")
                                    << QByteArray(R"({"order":["ai"],"hidden":[],"placement":"besideNotch",)"
                                                  R"("labels":"selected","showsDate":true,"showsSettings":false,"titles":{}})");
    QTest::newRow("bad entries in lists") << QByteArray(R"({"order":["ai",3,"home"],"hidden":"mac","placement":7,)"
                                                        R"("labels":"all","showsDate":false,"showsSettings":true,)"
                                                        R"("titles":{"home":"Daheim","ai":false}})")
                                          << QByteArray(R"({"order":["ai","home"],"hidden":[],"placement":"besideNotch",)"
                                                        R"("labels":"all","showsDate":false,"showsSettings":true,)"
                                                        R"("titles":{"home":"Daheim"}})");
    const QByteArray def = IslandNavigation().toData();
    QTest::newRow("absent") << QByteArray() << def;
    QTest::newRow("not json") << QByteArray("{order:") << def;
    QTest::newRow("an array") << QByteArray(R"(["ai"])") << def;
    QTest::newRow("empty object") << QByteArray("{}") << def;
}

void TstIslandNavigation::decodesFieldByField()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    const IslandNavigation want = IslandNavigation::fromJson(QJsonDocument::fromJson(expected).object()).value();
    QCOMPARE(IslandNavigation::fromData(data), want);
}

QTEST_GUILESS_MAIN(TstIslandNavigation)
#include "tst_island_navigation.moc"
