// Names and places the maintenance tools act on, and brew's output read into
// package lists.

#include "features/maintenance/rules/brew_package.h"
#include "features/maintenance/rules/maintenance_rules.h"

#include <QTest>

namespace {
/// JSON written with single quotes, so that it reads well in C++.
QByteArray json(const char* text) { return QByteArray(text).replace('\x27', '\x22'); }
} // namespace

using namespace MaintenanceRules;

class TestMaintenanceRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        for (const char* ok : {"com.example.App", "a.b", "com.ex_am-ple.9"})
            QTest::newRow(ok) << QString::fromUtf8(ok) << true;
        for (const char* bad : {"com", "", ".com.example", "com.example.", "com..example", "com.exa mple",
                                "com.ex\u00e4mple", "com.example+"})
            QTest::newRow(bad) << QString::fromUtf8(bad) << false;
    }
    void appId()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(validAppId(id), valid);
    }

    void brewToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("valid");
        for (const char* ok : {"wget", "node@20", "gtk+3", "python3.12", "homebrew/cask/firefox", "...", ".hidden"})
            QTest::newRow(ok) << QString::fromUtf8(ok) << true;
        QTest::newRow("159") << QString(159, QLatin1Char('a')) << true;
        QTest::newRow("160") << QString(160, QLatin1Char('a')) << false;
        for (const char* bad : {"", "-rf", "/usr", "owner/tap/name/", "owner/tap", "a/b/c/d", "a//b", ".", "..",
                                "owner/../name", "foo bar", "foo;rm", "foo$x", "f\u00f6\u00f6"})
            QTest::newRow(bad) << QString::fromUtf8(bad) << false;
    }
    void brewToken()
    {
        QFETCH(QString, token);
        QFETCH(bool, valid);
        QCOMPARE(validBrewToken(token), valid);
    }

    void cleanerCandidate_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("child") << "/h/.cache/org.example.App" << true;
        QTest::newRow("file in state") << "/h/.local/state/log.txt" << true;
        QTest::newRow("root itself") << "/h/.cache" << false;
        QTest::newRow("root with slash") << "/h/.cache/" << false;
        QTest::newRow("grandchild") << "/h/.cache/org.example.App/data" << false;
        QTest::newRow("dot dot") << "/h/.cache/../.cache/x" << true;
        QTest::newRow("escapes") << "/h/.cache/x/../../.config/y" << false;
        QTest::newRow("elsewhere") << "/h/.config/x" << false;
        QTest::newRow("relative") << "h/.cache/x" << false;
    }
    void cleanerCandidate()
    {
        QFETCH(QString, item);
        QFETCH(bool, candidate);
        const QStringList roots{QStringLiteral("/h/.cache"), QStringLiteral("/h/.local/state")};
        QCOMPARE(isCleanerCandidate(item, roots), candidate);
        QVERIFY(!isCleanerCandidate(item, {}));
    }

    void relatedPlaces()
    {
        const UserFolders home{"/h", "/h/.cache", "/h/.local/state", "/h/.config", "/h/.local/share"};
        const QStringList paths = relatedPaths(QStringLiteral("org.example.App"), home);
        QCOMPARE(paths, (QStringList{"/h/.cache/org.example.App", "/h/.local/state/org.example.App",
                                     "/h/.config/org.example.App", "/h/.local/share/org.example.App",
                                     "/h/.var/app/org.example.App",
                                     "/h/.local/share/applications/org.example.App.desktop"}));
        // Each place in the base folder the environment names.
        const UserFolders moved{"/h", "/c/", "/s", "/k", "/d"};
        QCOMPARE(relatedPaths(QStringLiteral("org.example.App"), moved),
                 (QStringList{"/c/org.example.App", "/s/org.example.App", "/k/org.example.App", "/d/org.example.App",
                              "/h/.var/app/org.example.App", "/d/applications/org.example.App.desktop"}));
        for (const char* own : {"org.gnome.Nautilus", "org.kde.dolphin", "org.freedesktop.Foo", "a b.c", "nodot"})
            QVERIFY2(relatedPaths(QLatin1String(own), home).isEmpty(), own);
        // Only the exact prefixes are the desktop's.
        for (const char* other : {"org.gnome", "org.gnomex.tool", "Org.Gnome.Tool"})
            QCOMPARE(relatedPaths(QLatin1String(other), home).size(), 6);
    }

    void refusalNamesItsReason_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("refusal");
        const int none = -1;
        QTest::newRow("accepted") << "/h/Applications/Foo.AppImage" << "org.example.foo" << false << none;
        QTest::newRow("subfolder") << "/h/Applications/Tools/Foo.AppImage" << "org.example.foo" << false
                                   << int(AppRefusal::notAnAppImage);
        QTest::newRow("zip") << "/h/Applications/Foo.zip" << "" << false << int(AppRefusal::notAnAppImage);
        QTest::newRow("link") << "/h/Applications/Foo.AppImage" << "org.example.foo" << true << int(AppRefusal::link);
        QTest::newRow("no entry") << "/h/Applications/Foo.AppImage" << QString() << false << int(AppRefusal::noEntry);
        QTest::newRow("plain entry name") << "/h/Applications/Foo.AppImage" << "foo" << false
                                          << int(AppRefusal::entryName);
        QTest::newRow("desktop's") << "/h/Applications/N.AppImage" << "org.gnome.Nautilus" << false
                                   << int(AppRefusal::protectedApp);
        QTest::newRow("own") << "/h/Applications/Q.AppImage" << "ch.tarnwick.quellix" << false
                             << int(AppRefusal::protectedApp);
    }
    void refusalNamesItsReason()
    {
        QFETCH(QString, app);
        QFETCH(QString, id);
        QFETCH(bool, link);
        QFETCH(int, refusal);
        const std::optional<QString> entry = id.isNull() ? std::nullopt : std::optional<QString>(id);
        const auto got = appRefusal(app, {QStringLiteral("/h/Applications")}, entry, QStringLiteral("ch.tarnwick.quellix"),
                                    link);
        QCOMPARE(got ? int(*got) : -1, refusal);
    }

    void installable_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("installable");
        QTest::newRow("home apps") << "/h/Applications/Foo.AppImage" << "org.example.foo" << true;
        QTest::newRow("capitals") << "/h/Applications/Foo.APPIMAGE" << "org.example.foo" << true;
        QTest::newRow("opt") << "/opt/Foo.AppImage" << "org.example.foo" << true;
        QTest::newRow("subfolder") << "/h/Applications/Tools/Foo.AppImage" << "org.example.foo" << false;
        QTest::newRow("usr") << "/usr/bin/Foo.AppImage" << "org.example.foo" << false;
        QTest::newRow("no extension") << "/h/Applications/Foo" << "org.example.foo" << false;
        QTest::newRow("zip") << "/h/Applications/Foo.zip" << "org.example.foo" << false;
        QTest::newRow("own") << "/h/Applications/Q.AppImage" << "ch.tarnwick.quellix" << false;
        QTest::newRow("desktop's") << "/h/Applications/N.AppImage" << "org.gnome.Nautilus" << false;
        QTest::newRow("bad id") << "/h/Applications/Foo.AppImage" << "foo" << false;
        QTest::newRow("dot dot") << "/h/Applications/x/../Foo.AppImage" << "org.example.foo" << true;
    }
    void installable()
    {
        QFETCH(QString, app);
        QFETCH(QString, id);
        QFETCH(bool, installable);
        const QStringList roots{QStringLiteral("/h/Applications"), QStringLiteral("/opt")};
        QCOMPARE(isInstallableApp(app, roots, id, QStringLiteral("ch.tarnwick.quellix")), installable);
        QVERIFY(!isInstallableApp(app, {}, id, QStringLiteral("ch.tarnwick.quellix")));
    }

    void parseInfo()
    {
        const QString document = QString::fromUtf8(json("{'formulae':["
            "{'full_name':'owner/tap/tool10','name':'tool10','installed':[{'version':'1.0'},{'version':'1.1'}],"
            "'versions':{'stable':'1.2'},'homepage':'https://example.org'},"
            "{'name':'Tool2','installed':[]},"
            "{'name':'tool1'},"
            "{'name':'bad name'},"
            "{'name':'-rf'},"
            "'not an object'],"
            "'casks':[{'token':'firefox','installed':null,'name':[],'version':'120'},"
            "{'full_token':'o/t/app','installed':['1','2'],'name':['App']}]}"));
        const QList<BrewPackage> list = BrewParsing::parseInfo(document);
        QStringList names;
        for (const BrewPackage& p : list)
            names << p.name;
        QCOMPARE(names, (QStringList{"App", "firefox", "tool1", "Tool2", "tool10"}));
        const BrewPackage& tap = list[4];
        QCOMPARE(tap.token, QStringLiteral("owner/tap/tool10"));
        QCOMPARE(tap.installed, QStringLiteral("1.0, 1.1"));
        QCOMPARE(tap.available, QStringLiteral("1.2"));
        QCOMPARE(tap.homepage, QStringLiteral("https://example.org"));
        QCOMPARE(list[3].installed, QString());
        QCOMPARE(list[3].token, QStringLiteral("Tool2"));
        QCOMPARE(list[1].id(), QStringLiteral("cask/firefox"));
        QCOMPARE(list[1].installed, QString());
        QCOMPARE(list[0].installed, QStringLiteral("1, 2"));
        for (const char* nothing : {"", "[]", "Error: no such thing", "{\"formulae\":{}}"})
            QVERIFY(BrewParsing::parseInfo(QLatin1String(nothing)).isEmpty());
    }

    void parseOutdated()
    {
        const QString document = QString::fromUtf8(json("{'casks':[{'name':'firefox','installed_versions':['119'],"
            "'current_version':'120'},{'name':'bare'},{'name':'a b'}]}"));
        const QList<BrewPackage> list = BrewParsing::parseOutdated(document);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].kind, BrewPackage::Kind::cask);
        QCOMPARE(list[0].installed, QStringLiteral("119"));
        QCOMPARE(list[0].available, QStringLiteral("120"));
        QCOMPARE(list[1].available, std::nullopt);
        QCOMPARE(list[1].installed, QString());
    }

    void parseSearch()
    {
        const QString out = QStringLiteral("==> Formulae\nwget    wget2\n\nwget\tLibreOffice\n"
                                           "Warning: see wget3 for more\n");
        const QList<BrewPackage> list = BrewParsing::parseSearch(out, BrewPackage::Kind::formula);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].token, QStringLiteral("wget"));
        QCOMPARE(list[1].token, QStringLiteral("wget2"));
        QCOMPARE(list[1].kind, BrewPackage::Kind::formula);
    }
};

QTEST_APPLESS_MAIN(TestMaintenanceRules)
#include "tst_maintenance_rules.moc"
