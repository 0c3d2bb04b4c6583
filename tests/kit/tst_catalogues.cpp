#include "kit/app_theme.h"
#include "kit/key_sound_profile.h"
#include "kit/module.h"
#include "kit/module_profile.h"
#include "kit/module_selection.h"
#include "kit/settings_page.h"
#include "kit/setup_permissions.h"
#include "kit/tile_kind.h"

#include <QTest>

namespace {

QStringList names(const QList<Module>& modules)
{
    QStringList out;
    for (Module m : modules)
        out << m.rawValue();
    return out;
}

QStringList permissionNames(const QList<Permission>& list)
{
    QStringList out;
    for (Permission p : list)
        out << Permissions::rawValue(p);
    return out;
}

ModuleSet modulesOf(const QStringList& raw) { return Modules::fromRawValues(raw); }

QStringList pageNames(const QList<SettingsPage>& pages)
{
    QStringList out;
    for (SettingsPage p : pages)
        out << p.rawValue();
    return out;
}

/// The sidebar's pages for a search and a set of enabled modules, section by
/// section ("section: page page …").
QStringList listed(const QString& query, const ModuleSet& enabled)
{
    QStringList out;
    for (SettingsPage::Group group : SettingsPage::allGroups()) {
        QStringList pages;
        for (SettingsPage p : SettingsPage::pagesIn(group))
            if (p.isListed(query, enabled))
                pages << p.rawValue();
        if (!pages.isEmpty())
            out << SettingsPage::rawValue(group) + QStringLiteral(": ") + pages.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

class TestCatalogues final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void moduleCatalogue()
    {
        const auto& all = Module::allCases();
        QCOMPARE(all.size(), 34);
        QCOMPARE(all.first().rawValue(), QStringLiteral("island"));
        QCOMPARE(all.last().rawValue(), QStringLiteral("cleaning"));
        QVERIFY(!Module::fromRawValue(QStringLiteral("Island")));
        QCOMPARE(*Module::fromRawValue(QStringLiteral("linara")), Module(Module::linara));
        QCOMPARE(Modules::rawValues(Module::defaultsOn()),
                 (QStringList{"island", "agent", "assistant", "screenshots", "downloads", "today", "zeru"}));
        QList<Module> notch;
        for (Module m : all)
            if (m.group() == Module::Group::notch)
                notch << m;
        QCOMPARE(names(notch), (QStringList{"island", "agent", "assistant", "screenshots", "downloads", "today"}));
        for (Module m : all) {
            QCOMPARE(m.settingsPage().rawValue(), m.rawValue());
            QCOMPARE(m.settingsPage().module(), std::optional<Module>(m));
            QCOMPARE(m.settingsPage().title(), m.title());
        }
    }

    void settingsPages()
    {
        QCOMPARE(SettingsPage::allCases().size(), 43);
        int withoutModule = 0;
        for (SettingsPage p : SettingsPage::allCases()) {
            QCOMPARE(*SettingsPage::fromRawValue(p.rawValue()), p);
            if (!p.module())
                ++withoutModule;
        }
        QCOMPARE(withoutModule, 9);
        QCOMPARE(SettingsPage(SettingsPage::about).title(), QStringLiteral("Über"));
        for (const char* raw : {"General", " general", "general ", ""})
            QVERIFY2(!SettingsPage::fromRawValue(QString::fromLatin1(raw)), raw);
        QCOMPARE(SettingsPage(SettingsPage::today).switchTitle(), std::optional<QString>(QStringLiteral("Heute einschalten")));
        QCOMPARE(SettingsPage(SettingsPage::notion).switchTitle(), std::nullopt);
    }

    void sidebarSections()
    {
        QCOMPARE(pageNames(SettingsPage::pagesIn(SettingsPage::Group::general)),
                 QStringList({"general", "features", "appearance", "shortcuts", "permissions", "about"}));
        QCOMPARE(pageNames(SettingsPage::pagesIn(SettingsPage::Group::island)),
                 QStringList({"island", "brisko", "agent", "assistant", "meeting", "screenshots", "downloads", "today"}));
        const QStringList tools = pageNames(SettingsPage::pagesIn(SettingsPage::Group::tools));
        QCOMPARE(tools.size(), 29);
        QCOMPARE(tools.mid(17), QStringList({"processes", "clipboard", "links", "appGrid", "devBar", "snippets", "notion",
                                             "zeru", "linara", "dial", "voice", "keys"}));
        for (SettingsPage::Group group : SettingsPage::allGroups())
            QCOMPARE(SettingsPage::groupFromRawValue(SettingsPage::rawValue(group)), group);
        QCOMPARE(SettingsPage::groupFromRawValue(QStringLiteral("Insel und Claude")), SettingsPage::Group::island);
        QVERIFY(!SettingsPage::groupFromRawValue(QStringLiteral("insel und claude")));
    }

    void sidebarListing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("no search, island on") << QString() << QStringList{"island"}
                                              << QStringList{"Allgemein: general features appearance shortcuts permissions about",
                                                             "Insel und Claude: island brisko meeting", "Werkzeuge: notion"};
        QTest::newRow("title") << QStringLiteral("maus") << QStringList{}
                               << QStringList{"Werkzeuge: mouse"};
        QTest::newRow("module subtitle, module off") << QStringLiteral("scroll") << QStringList{}
                                                     << QStringList{"Werkzeuge: mouse"};
        QTest::newRow("two words through the module") << QStringLiteral("Eingabe Maus") << QStringList{}
                                                      << QStringList{"Werkzeuge: mouse"};
        QTest::newRow("diacritics ignored") << QStringLiteral("uber") << QStringList{}
                                            << QStringList{"Allgemein: about"};
        QTest::newRow("page without module by title only") << QStringLiteral("darstell") << QStringList{}
                                                           << QStringList{"Allgemein: appearance"};
        QTest::newRow("title and a keyword, umlaut folded") << QStringLiteral("Kurz") << QStringList{"island"}
                                            << QStringList{"Allgemein: shortcuts", "Werkzeuge: snippets"};
        QTest::newRow("nothing") << QStringLiteral("Lüfter") << QStringList{"island"} << QStringList{};
    }

    void sidebarListing()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, sections);
        QCOMPARE(listed(query, modulesOf(enabled)), sections);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("matches");
        const QStringList everything = names(Module::allCases());
        QTest::newRow("empty") << QString() << everything;
        QTest::newRow("blanks and tabs") << QStringLiteral("   \t\n ") << everything;
        QTest::newRow("part of a title") << QStringLiteral("zwischen") << QStringList{"clipboard"};
        QTest::newRow("diacritics ignored") << QStringLiteral("gerate") << QStringList{"audioDevices"};
        QTest::newRow("query with diacritics") << QStringLiteral("GERÄTE") << QStringList{"audioDevices"};
        QTest::newRow("two words, any case") << QStringLiteral("INSEL wetter") << QStringList{"island"};
        QTest::newRow("one word missing") << QStringLiteral("insel xyz") << QStringList{};
        QTest::newRow("subtitle words") << QStringLiteral("Texte  anheften") << QStringList{"clipboard"};
        QTest::newRow("no such word") << QStringLiteral("Lüfter") << QStringList{};
        QTest::newRow("raw values") << QStringLiteral("quit") << QStringList{"quitProtection", "autoQuit"};
        QTest::newRow("raw value ignoring case") << QStringLiteral("appgrid") << QStringList{"appGrid"};
        QTest::newRow("non-breaking space splits") << QStringLiteral("Insel\u00a0Wetter") << QStringList{"island"};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, matches);
        QList<Module> found;
        for (Module m : Module::allCases())
            if (m.matches(query))
                found << m;
        QCOMPARE(names(found), matches);
    }

    void selectionSections()
    {
        const auto none = ModuleSelection::sections(QStringLiteral("xyz"));
        QVERIFY(none.isEmpty());
        const auto all = ModuleSelection::sections(QString());
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].header, QStringLiteral("Auf der Insel"));
        QCOMPARE(all[0].modules.size(), 6);
        QCOMPARE(all[1].header, QStringLiteral("Auf dem ganzen Computer"));
        const auto clip = ModuleSelection::sections(QStringLiteral("zwischen"));
        QCOMPARE(clip.size(), 1);
        QCOMPARE(clip[0].group, Module::Group::mac);

        const ModuleSet before = modulesOf({"island", "voice", "links"});
        QCOMPARE(ModuleSelection::toggled(before, Module::voice, false), modulesOf({"island", "links"}));
        QCOMPARE(ModuleSelection::toggled(before, Module::ocr, true), modulesOf({"island", "voice", "links", "ocr"}));
    }

    void profilesNest()
    {
        const auto& profiles = ModuleProfile::allCases();
        QCOMPARE(profiles.size(), 4);
        const QList<int> sizes{5, 11, 13, 34};
        for (int i = 0; i < profiles.size(); ++i) {
            QCOMPARE(profiles[i].modules().size(), sizes[i]);
            if (i > 0)
                QVERIFY(profiles[i].modules().contains(profiles[i - 1].modules()));
        }
        QCOMPARE(ModuleProfile(ModuleProfile::essentials).title(), QStringLiteral("Alltag"));
        QVERIFY(ModuleProfile(ModuleProfile::development).modules().contains(Module::devBar));
    }

    void setupPermissions_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<QStringList>("needed");
        QStringList allTiles;
        for (TileKind k : TileKind::allCases())
            allTiles << k.rawValue();
        QTest::newRow("nothing chosen") << QStringList{} << allTiles << QStringList{};
        QTest::newRow("island tiles") << QStringList{"island"} << QStringList{"nextEvent", "reminders"}
                                      << QStringList{"calendar", "reminders"};
        QTest::newRow("today and island") << QStringList{"today", "island"} << QStringList{} << QStringList{"calendar"};
        QTest::newRow("voice dial snippets") << QStringList{"voice", "dial", "snippets"} << QStringList{}
                                             << QStringList{"accessibility", "microphone", "speech", "audioCapture"};
        QTest::newRow("screen recording once") << QStringList{"screenshots", "ocr"} << QStringList{}
                                               << QStringList{"screenRecording"};
        QTest::newRow("downloads and links") << QStringList{"downloads", "links"} << QStringList{} << QStringList{};
        QTest::newRow("deduplicated") << QStringList{"voice", "snippets", "screenshots"} << QStringList{}
                                      << QStringList{"accessibility", "microphone", "speech", "screenRecording"};
        QTest::newRow("tiles without island") << QStringList{"today"} << QStringList{"nextEvent", "reminders"}
                                              << QStringList{"calendar"};
    }

    void setupPermissions()
    {
        QFETCH(QStringList, modules);
        QFETCH(QStringList, tiles);
        QFETCH(QStringList, needed);
        QCOMPARE(permissionNames(SetupPermissions::required(modulesOf(modules), Tiles::setFromRawValues(tiles))), needed);
    }

    void tileCatalogue()
    {
        QCOMPARE(TileKind::allCases().size(), 21);
        QCOMPARE(TileKind::allCases().first().rawValue(), QStringLiteral("nowPlaying"));
        QCOMPARE(TileKind::allCases().last().rawValue(), QStringLiteral("meeting"));
        const QList<TileKind>& order = TileKind::defaultOrder();
        QCOMPARE(order.size(), 21);
        QCOMPARE(order[4].rawValue(), QStringLiteral("todo"));
        QCOMPARE(QSet<TileKind>(order.begin(), order.end()).size(), 21);
        QCOMPARE(Tiles::rawValues(TileKind::defaultOn()),
                 (QStringList{"nowPlaying", "agent", "nextEvent", "weather", "todo", "shelf", "controls"}));
        QCOMPARE(Tiles::rawValues(TileKind::alwaysWide()), (QStringList{"nowPlaying", "agent", "controls", "usage"}));
        QStringList ai;
        for (TileKind k : TileKind::allCases())
            if (k.category() == TileCategory::ai)
                ai << k.rawValue();
        QCOMPARE(ai, (QStringList{"agent", "usage"}));
        QVERIFY(!TileKind::fromRawValue(QStringLiteral("NowPlaying")));
        QCOMPARE(TileCategory(TileCategory::tools).label(), QStringLiteral("Werkzeuge"));
    }

    void smallEnumerations()
    {
        QCOMPARE(RawEnum::allCases<KeySoundProfile>().size(), 9);
        for (KeySoundProfile p : RawEnum::allCases<KeySoundProfile>())
            QCOMPARE(RawEnum::fromRawValue<KeySoundProfile>(RawEnum::rawValue(p)), std::optional<KeySoundProfile>(p));
        QVERIFY(!RawEnum::fromRawValue<KeySoundProfile>(QStringLiteral("Click")));
        QCOMPARE(KeySoundProfiles::title(KeySoundProfile::thock), QStringLiteral("Thock (linear)"));
        QCOMPARE(RawEnum::fromRawValue<AppTheme>(QStringLiteral("paper")), std::optional<AppTheme>(AppTheme::paper));
        QVERIFY(!RawEnum::fromRawValue<AppTheme>(QStringLiteral("dark")));
        QCOMPARE(AppThemes::title(AppTheme::system), QStringLiteral("Wie das System"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
