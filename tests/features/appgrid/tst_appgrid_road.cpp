// The real program on its own X server, driven from outside: the launcher's
// hot key covers the screen, typing filters, Return starts the entry (its
// program leaves a marker file) and Escape or a click on the backdrop close
// it; the command bar calculates and copies the result, brings a minimised
// window back by its title and presses a menu command of the application
// in front; the palette opened at the right edge stays on screen. The
// launcher's window is made, hidden, before the first key.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using X11Tools::pointTo;
using X11Tools::run;
using X11Tools::waitFor;
using X11Tools::xdotool;

const QString launcherKey = QStringLiteral("alt+super+4");
const QString commandBarKey = QStringLiteral("ctrl+alt+super+k");
const QString paletteKey = QStringLiteral("ctrl+alt+super+p");

/// The visible window with exactly this title, or nothing.
QString windowNamed(const QString& title)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                           QStringLiteral("^") + title + QStringLiteral("$")})
        .trimmed()
        .section(QLatin1Char('\n'), 0, 0);
}

/// Whether a showing object of the program has a name that holds `part`,
/// as the accessibility bus reads it.
bool showsNameWith(const QString& part)
{
    const QStringList names = AtSpi::names(QStringLiteral("Quellix"));
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.contains(part); });
}

void type(const QString& text) { xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}); }
void key(const QString& name) { xdotool({QStringLiteral("key"), name}); }

} // namespace

class TstAppGridRoad final : public QObject {
    Q_OBJECT
    QProcess app;
    QTemporaryDir data;
    QRect screen;
    /// The accessibility switch is on.
    bool atspi = false;

    QString marker(const QString& which) const { return data.filePath(QStringLiteral("marker-") + which); }

    /// Presses the hot key until the window of that title shows: the program
    /// grabs its keys a moment after it starts. The window once it has the
    /// keyboard, or nothing.
    QString openWith(const QString& hotKey, const QString& title)
    {
        QString window;
        for (int attempt = 0; attempt < 8 && window.isEmpty(); ++attempt) {
            key(hotKey);
            waitFor([&] { return !(window = windowNamed(title)).isEmpty(); }, 2000);
        }
        if (!window.isEmpty() && !X11Tools::keyboardWith(window))
            qWarning("%s never got the keyboard", qPrintable(title));
        return window;
    }

    /// Opens the command bar by its hot key and types into its field.
    bool typeInCommandBar(const QString& text)
    {
        if (openWith(commandBarKey, QStringLiteral("Befehlsleiste")).isEmpty())
            return false;
        type(text);
        return true;
    }

    void install(const QString& id, const QString& name, const QString& word)
    {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile entry(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %3\n")
                        .arg(name, data.filePath(QStringLiteral("mark.sh")), word)
                        .toUtf8());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "xclip"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("needs xdotool and xclip (scripts/install-deps.sh)");
        }
        screen = QGuiApplication::primaryScreen()->geometry();
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("appGrid"), QStringLiteral("quickTools")});
            suite.sync();
        }
        QFile script(data.filePath(QStringLiteral("mark.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho started > \"%1/marker-$1\"\n").arg(data.path()).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        install(QStringLiteral("ch.test.alpha"), QStringLiteral("Markierer Alpha"), QStringLiteral("alpha"));
        install(QStringLiteral("ch.test.beta"), QStringLiteral("Markierer Beta"), QStringLiteral("beta"));

        // Accessibility switched on, as a user does for menu search, before
        // the program starts: it joins the accessibility bus only at start.
        atspi = QDBusConnection::sessionBus().isConnected() && AccessibilityBus::switchOn();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), data.filePath(QStringLiteral("appdata")));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(app.waitForStarted());
    }

    void cleanupTestCase()
    {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        if (!app.waitForFinished(3000)) {
            app.kill();
            app.waitForFinished(3000);
        }
    }

    /// The window is made while the program idles after start, before any
    /// key; an entry installed after that still shows on the first opening.
    void launcherIsMadeBeforeTheFirstKey()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!X11Tools::windowNamed(QStringLiteral("App-Raster"), false).isEmpty(), patience);
        QVERIFY(windowNamed(QStringLiteral("App-Raster")).isEmpty());
        install(QStringLiteral("ch.test.gamma"), QStringLiteral("Markierer Gamma"), QStringLiteral("gamma"));
        pointTo(screen.center());
        QVERIFY(!openWith(launcherKey, QStringLiteral("App-Raster")).isEmpty());
        // The list is filtered at each key, and Return comes after them.
        type(QStringLiteral("gamma"));
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(QStringLiteral("gamma"))), patience);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("App-Raster")).isEmpty(), patience);
    }

    void launcherStartsWhatWasTyped()
    {
        pointTo(screen.center());
        const QString launcher = openWith(launcherKey, QStringLiteral("App-Raster"));
        QVERIFY(!launcher.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(X11Tools::screenRect(launcher), screen, patience);
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QUELLIX_TEST_DATA "/appgrid/launcher.png"));
        type(QStringLiteral("beta"));
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(QStringLiteral("beta"))), patience);
        QVERIFY(!QFile::exists(marker(QStringLiteral("alpha"))));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("App-Raster")).isEmpty(), patience);
    }

    void escapeAndBackdropClose()
    {
        QVERIFY(!openWith(launcherKey, QStringLiteral("App-Raster")).isEmpty());
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("App-Raster")).isEmpty(), patience);
        QVERIFY(!openWith(launcherKey, QStringLiteral("App-Raster")).isEmpty());
        // Below the grid, where no control lies.
        pointTo(screen.center().x(), screen.bottom() - 20);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("App-Raster")).isEmpty(), patience);
        QVERIFY(!QFile::exists(marker(QStringLiteral("alpha"))));
    }

    void commandBarCalculates()
    {
        // The calculation's row comes at each key, and Return after them.
        QVERIFY(typeInCommandBar(QStringLiteral("2+3*4")));
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            X11Tools::settled([this] { return X11Tools::grabScreen(screen); })
                .save(QStringLiteral(QUELLIX_TEST_DATA "/systemtools/command_bar.png"));
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(), patience);
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}),
                                  QStringLiteral("14"), patience);
    }

    void commandBarRaisesAMinimisedWindow()
    {
        if (!atspi)
            QSKIP("needs a session bus and at-spi2-core (scripts/install-deps.sh)");
        QProcess client;
        client.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Fensterziel Zebra")});
        QVERIFY(client.waitForStarted());
        const auto quit = qScopeGuard([&] {
            client.kill();
            client.waitForFinished(3000);
        });
        QString window;
        QVERIFY(waitFor([&] { return !(window = windowNamed(QStringLiteral("Fensterziel Zebra"))).isEmpty(); }, patience));
        xdotool({QStringLiteral("windowminimize"), window});
        QVERIFY(waitFor([&] { return windowNamed(QStringLiteral("Fensterziel Zebra")).isEmpty(); }, patience));

        // The window search runs on a worker: Return once its row shows.
        QVERIFY(typeInCommandBar(QStringLiteral("zebra")));
        QVERIFY2(waitFor([] { return showsNameWith(QStringLiteral("Fensterziel Zebra")); }),
                 qPrintable(AtSpi::names(QStringLiteral("Quellix")).join(QStringLiteral(" | "))));
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(), patience);
        QVERIFY(waitFor([&] { return !windowNamed(QStringLiteral("Fensterziel Zebra")).isEmpty(); }, patience));
    }

    void commandBarPressesAMenuCommand()
    {
        if (!atspi)
            QSKIP("needs a session bus and at-spi2-core (scripts/install-deps.sh)");
        QProcess menus;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        menus.setProcessEnvironment(env);
        menus.start(QStringLiteral(QUELLIX_BIN_DIR "/menu_app"), {data.path()});
        QVERIFY(menus.waitForStarted());
        const auto quit = qScopeGuard([&] {
            menus.kill();
            menus.waitForFinished(3000);
        });
        QString window;
        QVERIFY(waitFor([&] { return !(window = windowNamed(QStringLiteral("Menüprobe"))).isEmpty(); }, patience));
        // The command bar reads the menus of the window in front from the
        // accessibility bus: it is opened once the menu bar is there.
        QVERIFY(waitFor([] { return !AtSpi::find(QStringLiteral("menu_app"), QStringLiteral("Datei")).extents.isEmpty(); }));
        QVERIFY(X11Tools::activate(window));

        QVERIFY(typeInCommandBar(QStringLiteral("exportieren")));
        // The walk runs on a worker; the item is the only row, reached
        // from the field by Tab and pressed with the space bar once it shows.
        QVERIFY2(waitFor([] { return showsNameWith(QStringLiteral("Exportieren als PDF")); }),
                 qPrintable(AtSpi::names(QStringLiteral("Quellix")).join(QStringLiteral(" | "))));
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QUELLIX_TEST_DATA "/systemtools/command_bar_menu.png"));
        key(QStringLiteral("Tab"));
        key(QStringLiteral("space"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data.filePath(QStringLiteral("exported"))), patience);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(), patience);
    }

    void paletteStaysOnScreen()
    {
        pointTo(screen.right() - 10, screen.center().y());
        const QString palette = openWith(paletteKey, QStringLiteral("Schnellpalette"));
        QVERIFY(!palette.isEmpty());
        // Placed at once, and placed again once the window manager has
        // framed it (its border is known only then): the whole frame ends up
        // inside the screen.
        QRect frame;
        const bool inside = QTest::qWaitFor([&] { return screen.contains(frame = X11Tools::framedRect(palette)); }, patience);
        QVERIFY2(inside, qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // Pushed in at the right edge rather than centred on the pointer.
        QVERIFY(frame.right() > screen.right() - 40);
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QUELLIX_TEST_DATA "/systemtools/palette.png"));
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Schnellpalette")).isEmpty(), patience);
    }
};

QTEST_MAIN(TstAppGridRoad)
#include "tst_appgrid_road.moc"
