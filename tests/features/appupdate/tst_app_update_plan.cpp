// Versions, trusted download addresses, release documents and release folders.

#include "features/appupdate/rules/app_update_plan.h"

#include <QTest>

namespace {
/// JSON written with single quotes, so that it reads well in C++.
QByteArray json(const char* text) { return QByteArray(text).replace('\x27', '\x22'); }
} // namespace

using Parts = QList<qint64>;
Q_DECLARE_METATYPE(std::optional<AppVersion>)

class TestAppUpdatePlan final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Parts>("parts"); // empty: no version
        QTest::newRow("blanks and v") << QStringLiteral(" v1.2.3\n") << Parts{1, 2, 3};
        QTest::newRow("capital V") << QStringLiteral("V2") << Parts{2};
        QTest::newRow("leading zeros") << QStringLiteral("007.1") << Parts{7, 1};
        QTest::newRow("empty pieces") << QStringLiteral("1..2.") << Parts{1, 2};
        QTest::newRow("signs") << QStringLiteral("+1.-2") << Parts{1, -2};
        QTest::newRow("v alone") << QStringLiteral("v") << Parts{};
        QTest::newRow("empty") << QString() << Parts{};
        QTest::newRow("dot") << QStringLiteral(".") << Parts{};
        QTest::newRow("vv") << QStringLiteral("vv1") << Parts{};
        QTest::newRow("v blank") << QStringLiteral("v 1.0") << Parts{};
        QTest::newRow("suffix") << QStringLiteral("1.2-beta") << Parts{};
        QTest::newRow("letter") << QStringLiteral("1.2.x") << Parts{};
        QTest::newRow("comma") << QStringLiteral("1,2") << Parts{};
        QTest::newRow("overflow") << QStringLiteral("99999999999999999999") << Parts{};
        QTest::newRow("lone sign") << QStringLiteral("1.+") << Parts{};
        QTest::newRow("other digits") << QStringLiteral("1.\u0663") << Parts{};
        QTest::newRow("inner blank") << QStringLiteral("1. 2") << Parts{};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Parts, parts);
        const auto version = AppVersion::parse(text);
        if (parts.isEmpty()) {
            QVERIFY(!version);
            return;
        }
        QVERIFY(version);
        QCOMPARE(version->parts, parts);
    }

    void orderAndDisplay()
    {
        const auto v = [](const char* t) { return *AppVersion::parse(QLatin1String(t)); };
        QVERIFY(v("1.2") < v("1.10"));
        QVERIFY(v("1.9.9") < v("2"));
        QVERIFY(!(v("1.2") < v("1.2.0")) && !(v("1.2.0") < v("1.2")));
        QVERIFY(v("1.2") != v("1.2.0"));
        QVERIFY(v("1.2") <= v("1.2.0") && v("1.2") >= v("1.2.0"));
        QCOMPARE(v("007.1").display(), QStringLiteral("7.1"));
        QCOMPARE(v("+1.-2").display(), QStringLiteral("1.-2"));
        QCOMPARE(AppUpdatePlan::zipName(QStringLiteral("2.0")), QStringLiteral("Quellix-2.0.zip"));
    }

    void allowedDownload_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("release") << QStringLiteral("https://github.com/Tarnwick/Quellix/releases/x.zip") << true;
        QTest::newRow("subdomain") << QStringLiteral("https://api.github.com/x") << true;
        QTest::newRow("content") << QStringLiteral("https://objects.githubusercontent.com/x") << true;
        QTest::newRow("upper host") << QStringLiteral("https://GitHub.COM/x") << true;
        QTest::newRow("http") << QStringLiteral("http://github.com/x") << false;
        QTest::newRow("file") << QStringLiteral("file:///tmp/x.zip") << false;
        QTest::newRow("middle") << QStringLiteral("https://github.com.evil.org/x") << false;
        QTest::newRow("suffix only") << QStringLiteral("https://evilgithubusercontent.com/x") << false;
        QTest::newRow("userinfo host") << QStringLiteral("https://github.com@evil.org/x") << false;
        QTest::newRow("userinfo") << QStringLiteral("https://user:pw@github.com/x") << false;
        QTest::newRow("trailing dot") << QStringLiteral("https://github.com./x") << false;
        QTest::newRow("no scheme") << QStringLiteral("//github.com/x") << false;
    }
    void allowedDownload()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(AppUpdatePlan::isAllowedDownload(QUrl(url)), allowed);
    }

    void releaseDocument()
    {
        const QByteArray document = json("{'tag_name':'v1.0','html_url':'https://github.com/r','extra':1,'assets':["
            "{'name':'Quellix-1.0.dmg','browser_download_url':'https://github.com/a.dmg'},"
            "{'name':'Quellix-1.0.zip','browser_download_url':'http://objects.githubusercontent.com/b.zip'},"
            "{'name':'quellix-1.0.zip','browser_download_url':'https://objects.githubusercontent.com/c.zip'},"
            "{'name':'Quellix-1.0.zip','browser_download_url':'https://objects.githubusercontent.com/d.zip'},"
            "{'name':'Quellix-1.0.zip.minisig','browser_download_url':'https://objects.githubusercontent.com/d.sig'}]}");
        const auto release = GitHubRelease::decode(document);
        QVERIFY(release);
        QCOMPARE(release->version()->parts, Parts({1, 0}));
        const auto zip = release->zipAsset();
        QVERIFY(zip);
        QCOMPARE(zip->browserDownloadURL.path(), QStringLiteral("/d.zip"));
        QCOMPARE(release->signatureAsset(*zip)->browserDownloadURL.path(), QStringLiteral("/d.sig"));

        QVERIFY(!GitHubRelease::decode(json("{'tag_name':'v1','html_url':'x'}")));
        QVERIFY(!GitHubRelease::decode(json("{'tag_name':1,'html_url':'x','assets':[]}")));
        QVERIFY(!GitHubRelease::decode(json("{'tag_name':'v1','html_url':'x','assets':[{'name':'a'}]}")));
        QVERIFY(!GitHubRelease::decode("[]"));
        const auto empty = GitHubRelease::decode(json("{'tag_name':'v1','html_url':'x','assets':[]}"));
        QVERIFY(empty && !empty->zipAsset());
    }

    void releaseFolders_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Parts>("newest");
        QTest::newRow("numeric") << QStringList{"Quellix_v1.9", "Quellix_v1.10", "Notizen"} << Parts{1, 10};
        QTest::newRow("capital V") << QStringList{"Quellix_V2.0"} << Parts{};
        QTest::newRow("suffix") << QStringList{"Quellix_v1.4.2_final"} << Parts{1, 4, 2};
        QTest::newRow("first _v") << QStringList{"Quellix_beta_v2_v3"} << Parts{2};
        QTest::newRow("plain") << QStringList{"v1.3"} << Parts{1, 3};
        QTest::newRow("first of equal") << QStringList{"Quellix_v1.2", "Quellix_v1.2.0"} << Parts{1, 2};
        QTest::newRow("nothing after") << QStringList{"Quellix_v"} << Parts{};
        QTest::newRow("empty") << QStringList{} << Parts{};
    }
    void releaseFolders()
    {
        QFETCH(QStringList, names);
        QFETCH(Parts, newest);
        const auto version = AppUpdatePlan::newestICloud(names);
        QCOMPARE(version ? version->parts : Parts{}, newest);
    }
};

QTEST_APPLESS_MAIN(TestAppUpdatePlan)
#include "tst_app_update_plan.moc"
