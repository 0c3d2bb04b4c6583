// Starts the real program on its own X server with a tray host, opens the
// settings at «Darstellung» and the clipboard window beside them, and
// switches the theme as a user does: «Papier», «Nacht», «Wie das System»
// with the desktop's colour scheme changing through its portal. After each
// switch the symbols of both windows are read off the screen, and on a dark
// window the contrast of an unchecked box's edge and of the chosen segment.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "settings/appearance_settings.h"
#include "support/contrast.h"
#include "support/fake_portal.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "ui/theme_controller.h"
#include "x11_tools.h"

#include <QCheckBox>
#include <QDir>
#include <QStyleOptionButton>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using X11Tools::clickAt;
using X11Tools::keepShot;
using X11Tools::screenRect;
using X11Tools::xdotool;

/// How many pixels of the screen's area are drawn in the ink (within the
/// little a symbol's edges blend it with the ground).
int inkedIn(const QRect& area, const QColor& ink)
{
    const QImage shot = X11Tools::grabScreen(area);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            n += std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 60;
        }
    return n;
}

/// The window's ground, below its last control, is the palette's window colour.
bool groundIs(const QRect& frame, const QColor& window)
{
    const QColor c(X11Tools::grabScreen(QRect(frame.right() - 12, frame.bottom() - 12, 4, 4)).pixel(1, 1));
    return std::abs(c.red() - window.red()) + std::abs(c.green() - window.green()) + std::abs(c.blue() - window.blue()) < 12;
}

} // namespace

class TstThemeSwitchX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QProcessEnvironment m_env;
    /// The desktop's portal: its colour scheme is light until the test changes it.
    FakePortal m_portal;

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer");
        const QString appData = m_data.filePath(QStringLiteral("appdata"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), appData);
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("appearance"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("clipboard")});
            suite.set(QStringLiteral("appearance.theme"), QStringLiteral("paper"));
            suite.sync();
        }
        // A pinned text, so that the clipboard window has a row with its symbols.
        QFile pinned(appData + QStringLiteral("/pinned-clips.json"));
        QVERIFY(QDir().mkpath(appData) && pinned.open(QIODevice::WriteOnly));
        pinned.write(R"([{"id":"0D5F2C1E-7B45-4E4B-9A50-2A5B1D7C9E11","kind":"text","text":"Angeheftet",)"
                     R"("date":"2026-03-02T09:00:00Z","pinned":true}])");
        pinned.close();
        m_portal.values.insert(QStringLiteral("org.freedesktop.appearance color-scheme"), QVariant::fromValue(uint(2)));
        QVERIFY2(m_portal.serve(), "the desktop portal's name is taken on the test's bus");
        m_env = env;
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void everySymbolFollowsTheThemeSwitchedAtRunTime()
    {
        // Where the sidebar's symbols and the theme's segments lie.
        QRect symbols, box;
        QMap<AppTheme, QRect> segments;
        {
            const OffScreen::SettingsWindow layout(SettingsPage::appearance);
            const QListWidget* list = layout.root().sidebar();
            const QRect row = list->visualItemRect(list->item(1));
            const QPoint topLeft = list->viewport()->mapTo(&layout.root(), row.topLeft());
            symbols = QRect(topLeft.x(), topLeft.y(), list->iconSize().width() + 6, list->viewport()->height() - row.top());
            for (const AppTheme theme : {AppTheme::system, AppTheme::night, AppTheme::paper})
                segments.insert(theme, layout.rectOf(layout.pane<AppearanceSettings>()->themeButton(theme)));
            // The box of «Auch den Desktop umstellen», unchecked.
            const QCheckBox* check = layout.pane<AppearanceSettings>()->switchDesktop();
            QStyleOptionButton option;
            option.initFrom(check);
            box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check)
                      .translated(layout.rectOf(check).topLeft());
        }
        QVERIFY(symbols.width() > 10 && symbols.height() > 100);

        // "Einstellungen…" from the tray menu, then the clipboard window by its action.
        QVERIFY(m_session.pick(2));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = X11Tools::settingsWindow(QStringLiteral("Darstellung"))).isEmpty(), patience);
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::activeWindow() == settings; }));
        const QStringList before = X11Tools::programWindows();
        QProcess action;
        action.setProcessEnvironment(m_env);
        action.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), QStringLiteral("clipboard")});
        QVERIFY(action.waitForFinished(patience) && action.exitCode() == 0);
        const QString clipboard = X11Tools::newProgramWindow(before);
        QVERIFY2(!clipboard.isEmpty(), "the clipboard window did not open");
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::activeWindow() == clipboard; }));
        // Beside the settings, not over their sidebar.
        const QRect frame = screenRect(settings);
        xdotool({QStringLiteral("windowmove"), clipboard, QString::number(frame.right() + 20), QString::number(frame.top())});
        QTRY_VERIFY_WITH_TIMEOUT(screenRect(clipboard).left() > frame.right(), patience);
        const QRect clip = screenRect(clipboard);
        X11Tools::settled([&] { return X11Tools::grabScreen(clip); });
        // The pinned row's pin and remove buttons, at the window's right edge,
        // below the search field and above the footer.
        const QRect buttons(clip.right() - 80, clip.top() + 40, 72, clip.height() - 80);
        const QRect sidebar = symbols.translated(frame.topLeft());

        const QPalette dark = ThemeController::darkPalette(), light = ThemeController::lightPalette();
        // The symbols of both windows, drawn in the ink of the palette in force.
        const auto drawnIn = [&](const QPalette& palette, const char* when) {
            const QColor ink = palette.color(QPalette::ButtonText);
            const bool done = X11Tools::waitFor([&] {
                return groundIs(frame, palette.color(QPalette::Window)) && inkedIn(sidebar, ink) > 200 && inkedIn(buttons, ink) > 8;
            });
            keepShot(frame, QByteArray(QByteArray("theme-settings-") + when + ".png").constData());
            keepShot(clip, QByteArray(QByteArray("theme-clipboard-") + when + ".png").constData());
            if (!done)
                qInfo("%s: %d pixels of the sidebar's symbols, %d of the buttons' in %s", when, inkedIn(sidebar, ink),
                      inkedIn(buttons, ink), qPrintable(ink.name()));
            return done;
        };
        // On a dark window the unchecked box and the chosen segment stand out.
        const auto standOut = [&](AppTheme chosen, const char* when) {
            const QColor window = dark.color(QPalette::Window);
            const double edge = Contrast::strongestAgainst(X11Tools::grabScreen(box.translated(frame.topLeft())), window);
            const QRect segment = segments.value(chosen).translated(frame.topLeft());
            // Above its words, inside its rounded corner.
            const QColor face(X11Tools::grabScreen(QRect(segment.left() + 6, segment.top() + 3, 1, 1)).pixel(0, 0));
            QVERIFY2(edge >= 3.0, qPrintable(QStringLiteral("%1: the box's edge %2 : 1").arg(QLatin1String(when)).arg(edge)));
            QVERIFY2(Contrast::ratio(face, window) >= 3.0,
                     qPrintable(QStringLiteral("%1: the chosen segment %2 on %3").arg(QLatin1String(when), face.name(), window.name())));
        };
        QVERIFY2(drawnIn(light, "paper"), "«Papier» at start");
        clickAt(frame.topLeft() + segments.value(AppTheme::night).center());
        QVERIFY2(drawnIn(dark, "night"), "symbols stayed dark on «Nacht»");
        standOut(AppTheme::night, "«Nacht»");
        if (QTest::currentTestFailed())
            return;
        clickAt(frame.topLeft() + segments.value(AppTheme::paper).center());
        QVERIFY2(drawnIn(light, "paper-again"), "symbols stayed light on «Papier»");

        // «Wie das System» on a light desktop, which turns dark through its
        // portal and light again.
        clickAt(frame.topLeft() + segments.value(AppTheme::system).center());
        QVERIFY2(drawnIn(light, "system-light"), "symbols wrong on a light desktop");
        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        const QString scheme = QStringLiteral("color-scheme");
        for (const uint value : {1u, 2u}) {
            m_portal.values.insert(appearance + u' ' + scheme, QVariant::fromValue(value));
            QVERIFY(m_portal.announce(appearance, scheme, QVariant::fromValue(value)));
            const bool turnedDark = value == 1;
            QVERIFY2(drawnIn(turnedDark ? dark : light, turnedDark ? "desktop-dark" : "desktop-light"),
                     turnedDark ? "symbols stayed dark when the desktop turned dark"
                                : "symbols stayed light when the desktop turned light");
            if (turnedDark)
                standOut(AppTheme::system, "a dark desktop");
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TstThemeSwitchX11)
#include "tst_theme_switch_x11.moc"
