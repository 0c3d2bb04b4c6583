#include "features/appgrid/rules/app_entry.h"

#include <QTest>

namespace {

QStringList names(const QList<AppEntry>& apps)
{
    QStringList out;
    for (const AppEntry& a : apps)
        out << a.name + (a.url.isEmpty() ? QString() : QLatin1Char('@') + a.url);
    return out;
}

AppEntry app(const QString& name, const QString& url) { return AppEntry{url, name, QString()}; }

} // namespace

class TstAppList final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void order()
    {
        const QList<AppEntry> found{app(QStringLiteral("Werkzeug 10"), QStringLiteral("1")), app(QStringLiteral("Zeichnen"), QStringLiteral("2")),
                                    app(QStringLiteral("Ärzte"), QStringLiteral("3")), app(QStringLiteral("Werkzeug 9"), QStringLiteral("4")),
                                    app(QStringLiteral("browser"), QStringLiteral("5")), app(QStringLiteral("Browser"), QStringLiteral("6")),
                                    app(QStringLiteral("Zeichnen"), QStringLiteral("7"))};
        // Numbers by value, umlauts with their letter, case only as a tie, equal names in found order.
        QCOMPARE(names(AppList::sorted(found, QStringLiteral("de-CH"))),
                 (QStringList{"Ärzte@3", "browser@5", "Browser@6", "Werkzeug 9@4", "Werkzeug 10@1", "Zeichnen@2", "Zeichnen@7"}));
    }

    void firstIdWins()
    {
        const QList<AppEntry> found{app(QStringLiteral("Eins"), QStringLiteral("a.desktop")), app(QStringLiteral("Zwei"), QStringLiteral("a.desktop")),
                                    app(QStringLiteral("Drei"), QStringLiteral("b.desktop"))};
        QCOMPARE(names(AppList::unique(found)), (QStringList{"Eins@a.desktop", "Drei@b.desktop"}));
    }

    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("diacritics");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty query: all") << QString() << true << QStringList{"Dateien", "Mäuse", "Maus", "Rechner"};
        QTest::newRow("case ignored") << QStringLiteral("DAT") << true << QStringList{"Dateien"};
        QTest::newRow("accents count") << QStringLiteral("mau") << true << QStringList{"Maus"};
        QTest::newRow("accents ignored") << QStringLiteral("mau") << false << QStringList{"Mäuse", "Maus"};
        QTest::newRow("used as typed") << QStringLiteral(" rech") << false << QStringList();
    }
    void matching()
    {
        QFETCH(QString, query);
        QFETCH(bool, diacritics);
        QFETCH(QStringList, expected);
        const QList<AppEntry> apps{app(QStringLiteral("Dateien"), {}), app(QStringLiteral("Mäuse"), {}), app(QStringLiteral("Maus"), {}),
                                   app(QStringLiteral("Rechner"), {})};
        QCOMPARE(names(AppList::matching(apps, query, diacritics)), expected);
        QCOMPARE(AppList::matching(apps, QString(), true, 2).size(), 2);
    }
};

QTEST_APPLESS_MAIN(TstAppList)
#include "tst_app_list.moc"
