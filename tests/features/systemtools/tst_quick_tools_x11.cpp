// The real program on its own X server, driven from outside as a user does:
// the command bar shows the unit conversion of "5 km in mi" first and Return
// copies it; a new opening shows none of the last one's notices; a shortcut
// favourite added in the settings pane runs its script from the bar; the
// launcher names what an MPRIS player plays and brings the player forward;
// under a German locale a text field's menu and a file dialog speak German;
// the window switcher asked for while it is off says where it is switched on;
// the controls tile's «Papierkorb leeren» empties the Trash and says what it
// removed or what stayed.

#include "app/set_up_user.h"
#include "features/systemtools/quick_tools_settings.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "support/fake_media_player.h"
#include "support/off_screen.h"
#include "x11_tools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace {

using X11Tools::clickAt;
using X11Tools::framedRect;
using X11Tools::keepShot;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowNamed;
using X11Tools::xdotool;

QString clipboard()
{
    return X11Tools::run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

void type(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void key(const QString& name)
{
    xdotool({QStringLiteral("key"), name});
}

} // namespace

class TestQuickToolsX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    QProcess m_app;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QString m_marker;
    /// The program's texts can be read on the accessibility bus.
    bool m_atspi = false;

    /// Runs `quellix --action <name>` against the running copy.
    bool action(const QString& name)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), name});
        return p.waitForFinished(10'000) && p.exitCode() == 0;
    }

    /// Opens the command bar and waits until it takes the keys; its window.
    QString openBar()
    {
        if (!action(QStringLiteral("commandBar")))
            return {};
        QString window;
        waitFor([&] { return !(window = windowNamed(QStringLiteral("Befehlsleiste"))).isEmpty(); }, 10'000);
        if (!window.isEmpty() && !X11Tools::keyboardWith(window))
            qWarning("the command bar never got the keyboard");
        return window;
    }

    /// Opens the island with a click on the pill and turns its pages with the
    /// arrows until the object named `name` shows (the controls tile's);
    /// empty extents when it did not.
    static AtSpi::Node showControls(const QString& name)
    {
        const QString program = QStringLiteral("Quellix");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (AtSpi::find(program, QStringLiteral("Start")).extents.isEmpty())
            clickAt(QPoint(screen.center().x(), 4));
        if (!waitFor([&] { return !AtSpi::find(program, QStringLiteral("Start")).extents.isEmpty(); }))
            return {};
        AtSpi::Node found;
        QStringList shown;
        for (int page = 0; page < 6 && found.extents.isEmpty(); ++page) {
            if (page > 0) {
                // The next page, once it shows (what the island names changes).
                key(QStringLiteral("Right"));
                if (!waitFor([&] { return AtSpi::names(program) != shown; }))
                    break;
            }
            waitFor([&] { return !(found = AtSpi::find(program, name)).extents.isEmpty(); }, 1500);
            shown = AtSpi::names(program);
        }
        return found;
    }

    /// The bar's list below its field, where rows and notices show.
    static QImage listArea(const QString& window)
    {
        const QRect frame = screenRect(window);
        return X11Tools::grabScreen(QRect(frame.left() + 10, frame.top() + 70, frame.width() - 20, frame.height() - 130));
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xclip", "xwininfo");
        m_env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        m_env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("quickTools"));
        // A German desktop, with the accessibility bus on, where menus and
        // dialogs are read as a screen reader reads them.
        m_env.insert(QStringLiteral("LANG"), QStringLiteral("de_CH.UTF-8"));
        m_env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de_CH:de"));
        m_atspi = QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")) && AccessibilityBus::switchOn();
        if (m_atspi)
            m_env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // A script of the user's in the data folder's "Kurzbefehle".
        const QString folder = m_data.filePath(QStringLiteral("appdata/Kurzbefehle"));
        QVERIFY(QDir().mkpath(folder));
        m_marker = m_data.filePath(QStringLiteral("licht-ist-an"));
        QFile script(QDir(folder).filePath(QStringLiteral("Licht an")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch '" + m_marker.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        {
            Defaults suite(programSuite());
            setUpUser(suite, {QStringLiteral("island"), QStringLiteral("quickTools"), QStringLiteral("appGrid")});
            suite.set(QStringLiteral("island.hover"), false);
            // The controls tile alone, for the Trash.
            onlyTiles(suite, {QStringLiteral("controls")});
            suite.sync();
        }
        QVERIFY(X11Tools::startQuellix(m_app, m_env));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app}); }

    void aNewOpeningShowsNoOldNotice()
    {
        // The very first opening: nothing was searched before.
        QString bar = openBar();
        QVERIFY(!bar.isEmpty());
        const QImage fresh = listArea(bar);
        // A query the file search answers with a notice where no file index
        // runs; the notice stays while this bar is open.
        type(QStringLiteral("zzqx"));
        QImage searched;
        waitFor([&] { return (searched = listArea(bar)) != fresh; }, patience / 3);
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(); }, patience));
        if (searched == fresh)
            QSKIP("the file search is ready on this machine: no notice to carry over");
        bar = openBar();
        QVERIFY(!bar.isEmpty());
        QVERIFY(waitFor([&] { return listArea(bar) == fresh; }, patience));
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(); }, patience));
    }

    void switcherAskedForWhileOffSaysWhere()
    {
        if (!m_atspi)
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        // The window tools are off here: the command opens nothing and the
        // island's wings say where the switcher is switched on.
        QVERIFY(action(QStringLiteral("windowSwitcher")));
        const QString text = QStringLiteral("Den App- und Fensterwechsler zuerst unter Einstellungen › Fenster und Leiste einschalten.");
        AtSpi::Node toast;
        // Read in the island's window alone: the notice stays 5 s.
        QVERIFY(waitFor(
            [&] { return !(toast = AtSpi::findIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"), text)).extents.isEmpty(); }, patience));
        // Beside the notch at the top edge of the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(toast.extents.top() < 10 && toast.extents.contains(QPoint(screen.center().x(), toast.extents.center().y())),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(toast.extents.x()).arg(toast.extents.y()).arg(toast.extents.width()).arg(toast.extents.height())));
        QVERIFY(windowNamed(QStringLiteral("Apps und Fenster")).isEmpty());
    }

    void paletteInTheCornerStaysWhollyOnTheScreen()
    {
        // Opened at the pointer in the screen's lower right corner, the
        // palette keeps its title bar and border on the screen too: they are
        // known once the window manager has framed it, and it moves then.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        X11Tools::pointTo(screen.right() - 3, screen.bottom() - 3);
        QVERIFY(action(QStringLiteral("toolPalette")));
        QString palette;
        QVERIFY(waitFor([&] { return !(palette = windowNamed(QStringLiteral("Schnellpalette"))).isEmpty(); }, patience));
        QRect outer;
        const bool inside = waitFor(
            [&] {
                outer = framedRect(palette);
                return outer != screenRect(palette) && screen.contains(outer);
            },
            patience / 3);
        keepShot(screen, "palette-in-the-corner.png");
        QVERIFY2(inside, qPrintable(QStringLiteral("framed %1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
        // At the corner, not pushed anywhere else.
        QVERIFY2(outer.right() >= screen.right() - 40 && outer.bottom() >= screen.bottom() - 40,
                 qPrintable(QStringLiteral("framed %1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
        // A frame told later, with nothing else changing (a thicker border
        // on the right and below): the palette moves in again.
        X11Tools::run(QStringLiteral("xprop"), {QStringLiteral("-id"), palette, QStringLiteral("-f"), QStringLiteral("_NET_FRAME_EXTENTS"),
                                                QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_FRAME_EXTENTS"),
                                                QStringLiteral("3,30,22,30")});
        const bool again = waitFor(
            [&] {
                outer = framedRect(palette);
                return outer.width() == screenRect(palette).width() + 33 && screen.contains(outer);
            },
            patience / 3);
        QVERIFY2(again, qPrintable(QStringLiteral("framed %1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Schnellpalette")).isEmpty(); }, patience));
    }

    void conversionComesFirstAndReturnCopiesIt()
    {
        const QString bar = openBar();
        QVERIFY(!bar.isEmpty());
        // The conversion's row comes at each key, and Return after them.
        type(QStringLiteral("5 km in mi"));
        X11Tools::keepShotAtRest(screenRect(bar), "command-bar-conversion.png");
        key(QStringLiteral("Return"));
        QVERIFY2(waitFor([] { return clipboard() == QStringLiteral("3.107 mi"); }, patience), qPrintable(clipboard()));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(); }, patience));
    }

    void shortcutFavouriteAddedInThePaneRuns()
    {
        // "Favoriten anpassen…" at the right end of the footer opens the
        // settings window, at the quick-tools page here.
        const QString bar = openBar();
        QVERIFY(!bar.isEmpty());
        const QRect frame = screenRect(bar);
        clickAt(QPoint(frame.right() - 70, frame.bottom() - 34));
        const QString title = SettingsPage(SettingsPage::quickTools).windowTitle();
        QString settings;
        QVERIFY(waitFor([&] { return !(settings = windowNamed(title)).isEmpty(); }, patience));
        QVERIFY2(waitFor([&] { return X11Tools::activeWindow() == settings; }, patience),
                 "the settings window never became the active window");
        const OffScreen::SettingsWindow layout(SettingsPage::quickTools, {Module::quickTools});
        auto* pane = layout.pane<QuickToolsSettings>();
        QVERIFY(pane);
        const QPoint corner = screenRect(settings).topLeft();
        clickAt(corner + layout.centreOf(pane->shortcutField()));
        // The click on «Hinzufügen» comes after the keys, in their order.
        type(QStringLiteral("Licht an"));
        clickAt(corner + layout.centreOf(pane->addShortcutButton()));
        X11Tools::keepShotAtRest(screenRect(settings), "quick-tools-pane-shortcut.png");
        key(QStringLiteral("ctrl+w"));
        QVERIFY(waitFor([&] { return windowNamed(title).isEmpty(); }, patience));

        // The favourite from the bar: Return runs the first match.
        QVERIFY(!QFile::exists(m_marker));
        QVERIFY(!openBar().isEmpty());
        type(QStringLiteral("Licht"));
        key(QStringLiteral("Return"));
        QVERIFY(waitFor([this] { return QFile::exists(m_marker); }, patience));
    }

    void menusAndDialogsSpeakGerman()
    {
        if (!m_atspi)
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        X11_TOOLS_REQUIRE("tesseract");
        const QString program = QStringLiteral("Quellix");
        // A text field's own menu: the command bar's field, right-clicked.
        const QString bar = openBar();
        QVERIFY(!bar.isEmpty());
        // Its field as the accessibility bus places it.
        QRect field;
        for (const AtSpi::Node& app : AtSpi::programs(program))
            AtSpi::walk(app, [&](const AtSpi::Node& n) {
                if (n.role == u"text" && !n.extents.isEmpty())
                    field = n.extents;
                return !field.isEmpty();
            });
        QVERIFY(!field.isEmpty());
        clickAt(field.center(), 3);
        // A menu is a popup, which the accessibility tree leaves out: its
        // entries are read off the screen below and right of the click.
        QString menu;
        QVERIFY2(waitFor([&] {
                     menu = X11Tools::readScreen(QRect(field.center(), QSize(260, 260)));
                     return menu.contains(QStringLiteral("Einfügen")) && menu.contains(QStringLiteral("Alles auswählen"));
                 }, patience),
                 qPrintable(menu));
        QVERIFY2(menu.contains(QStringLiteral("Alles auswählen")), qPrintable(menu));
        for (const QString& english : {QStringLiteral("Paste"), QStringLiteral("Copy"), QStringLiteral("Select All")})
            QVERIFY2(!menu.contains(english), qPrintable(menu));
        QStringList names;
        // The first Escape closes the menu, which lets go of the keyboard;
        // the second the bar.
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([] { return !X11Tools::keyboardGrabbed(); }));
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(); }, patience));

        // A file dialog: the quick-tools pane's «App hinzufügen…», the pane
        // reached through the bar's «Favoriten anpassen…».
        const QString again = openBar();
        QVERIFY(!again.isEmpty());
        const QRect footer = screenRect(again);
        clickAt(QPoint(footer.right() - 70, footer.bottom() - 34));
        const QString title = SettingsPage(SettingsPage::quickTools).windowTitle();
        QString settings;
        QVERIFY(waitFor([&] { return !(settings = windowNamed(title)).isEmpty(); }, patience));
        // Clicked once the window manager has placed the window (it is
        // active then) and the button is where the window is.
        QVERIFY(waitFor([&] { return X11Tools::activeWindow() == settings; }));
        AtSpi::Node add;
        QVERIFY(waitFor([&] {
            add = AtSpi::find(program, QStringLiteral("App hinzufügen…"));
            return !add.extents.isEmpty() && screenRect(settings).contains(add.extents);
        }));
        clickAt(add.extents.center());
        QVERIFY2(waitFor([&] { return (names = AtSpi::names(program)).contains(QStringLiteral("Abbrechen")); }, patience),
                 qPrintable(names.join(QStringLiteral(" | "))));
        for (const QString& english : {QStringLiteral("Cancel"), QStringLiteral("Open"), QStringLiteral("Look in:")})
            QVERIFY2(!names.contains(english), qPrintable(english));
        QVERIFY2(names.contains(QStringLiteral("Suchen in:")), qPrintable(names.join(QStringLiteral(" | "))));
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([&] { return !AtSpi::names(program).contains(QStringLiteral("Abbrechen")); }, patience));
        key(QStringLiteral("ctrl+w"));
        QVERIFY(waitFor([&] { return windowNamed(title).isEmpty(); }, patience));
    }

    void trashButtonEmptiesTheTrash_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<QString>("report");
        QTest::newRow("emptied") << false << QStringLiteral("Papierkorb geleert: 2 Objekte.");
        QTest::newRow("one stays") << true << QStringLiteral("1 Objekt im Papierkorb liess sich nicht löschen.");
    }

    void trashButtonEmptiesTheTrash()
    {
        QFETCH(bool, stuck);
        QFETCH(QString, report);
        if (!m_atspi)
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        const QString program = QStringLiteral("Quellix");
        // The user's Trash (the program's data home) with a file and a folder.
        const QString trash = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Trash"));
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/files/alt")));
        for (const QString& name : {QStringLiteral("brief.txt"), QStringLiteral("alt")}) {
            QFile info(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
            QVERIFY(info.open(QIODevice::WriteOnly));
            info.write("[Trash Info]\nPath=/home/user/" + name.toUtf8() + "\nDeletionDate=2026-12-01T10:00:00\n");
        }
        const QString inner = trash + QStringLiteral("/files/alt/innen.txt");
        for (const QString& path : QStringList{trash + QStringLiteral("/files/brief.txt"), inner}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Hallo");
        }
        // A folder whose content cannot go: its rights for a user, the
        // immutable flag for root, whom rights do not stop; released and the
        // Trash removed whatever the outcome.
        const auto release = qScopeGuard([&] {
            if (::geteuid() == 0)
                X11Tools::run(QStringLiteral("chattr"), {QStringLiteral("-i"), inner});
            else
                QFile::setPermissions(trash + QStringLiteral("/files/alt"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QDir(trash).removeRecursively();
        });
        if (stuck) {
            if (::geteuid() == 0) {
                QProcess chattr;
                chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), inner});
                if (!chattr.waitForFinished(5000) || chattr.exitCode() != 0)
                    QSKIP("the immutable flag is not available here");
            } else {
                QFile::setPermissions(trash + QStringLiteral("/files/alt"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            }
        }

        // The controls tile's button, then the confirmation's own.
        const AtSpi::Node button = showControls(QStringLiteral("Papierkorb leeren"));
        QVERIFY(!button.extents.isEmpty());
        clickAt(button.extents.center());
        AtSpi::Node confirm;
        QVERIFY(waitFor(
            [&] {
                confirm = AtSpi::Node{};
                for (const AtSpi::Node& app : AtSpi::programs(program))
                    AtSpi::walk(app, [&](const AtSpi::Node& n) {
                        if (n.name == u"Papierkorb leeren" && n.role == u"push button" && n.extents != button.extents)
                            confirm = n;
                        return !confirm.extents.isEmpty();
                    });
                return !confirm.extents.isEmpty();
            }, patience));
        clickAt(confirm.extents.center());
        const QDir files(trash + QStringLiteral("/files"));
        const QStringList left{stuck ? QStringList{QStringLiteral("alt")} : QStringList{}};
        const bool done = waitFor([&] { return files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == left; });
        const QStringList records = QDir(trash + QStringLiteral("/info")).entryList(QDir::Files);
        // The tile says what happened.
        const AtSpi::Node message = showControls(report);
        const QStringList shown = AtSpi::names(program);
        QVERIFY2(done, qPrintable(files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',')));
        QCOMPARE(records, stuck ? QStringList{QStringLiteral("alt.trashinfo")} : QStringList{});
        QVERIFY2(!message.extents.isEmpty(), qPrintable(shown.join(QStringLiteral(" | "))));
        key(QStringLiteral("Escape"));
    }

    void launcherNamesWhatPlays()
    {
        FakeMediaPlayer player(QStringLiteral("quellixlauncher"), QStringLiteral("Testspieler"));
        QVERIFY(player.appear());
        player.play(FakeMediaPlayer::track(QStringLiteral("Bergwind"), QStringList{QStringLiteral("Alpen")},
                                           QStringLiteral("Pässe"), 200));
        QVERIFY(action(QStringLiteral("appGrid")));
        QString grid;
        QVERIFY(waitFor([&] { return !(grid = windowNamed(QStringLiteral("App-Raster"))).isEmpty(); }, patience));
        // The now-playing button shows once the launcher has heard the
        // player on the bus; before, the Tab below would land elsewhere.
        if (m_atspi)
            QVERIFY(waitFor([] {
                const QStringList names = AtSpi::names(QStringLiteral("Quellix"));
                return std::any_of(names.cbegin(), names.cend(),
                                   [](const QString& n) { return n.startsWith(QStringLiteral("Läuft gerade: ")); });
            }));
        else
            QTest::qWait(800);
        keepShot(screenRect(grid), "launcher-now-playing.png");
        // From the search field the next stop is the now-playing button.
        key(QStringLiteral("Tab"));
        key(QStringLiteral("space"));
        QVERIFY2(waitFor([&] { return player.calls.contains(QStringLiteral("Raise")); }, patience),
                 qPrintable(player.calls.join(u',')));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("App-Raster")).isEmpty(); }, patience));
    }
};

QTEST_MAIN(TestQuickToolsX11)
#include "tst_quick_tools_x11.moc"
