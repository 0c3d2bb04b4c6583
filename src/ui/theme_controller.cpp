#include "ui/theme_controller.h"

#include "core/prefs.h"
#include "platform/desktop_settings.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QMetaObject>

namespace {

// What the program's windows follow: nothing fixed means the desktop.
std::optional<bool> g_fixedDark;
QMetaObject::Connection g_follow;

void setWindowsDark(bool dark)
{
    QApplication::setPalette(dark ? ThemeController::darkPalette() : ThemeController::lightPalette());
}

/// The shades of a palette beside its window, text and fields.
struct Shades {
    QColor light, midlight, mid, dark, shadow;
};

QPalette make(QColor window, QColor base, QColor text, QColor button, const Shades& shades, QColor disabled)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Light, shades.light);
    p.setColor(QPalette::Midlight, shades.midlight);
    p.setColor(QPalette::Mid, shades.mid);
    p.setColor(QPalette::Dark, shades.dark);
    p.setColor(QPalette::Shadow, shades.shadow);
    // The accent in force, as windows tinted by Themed show it.
    const QColor accent = ThemeStore::shared().theme().tint().value_or(Theme::systemAccent());
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, QColor(0xFD, 0xFD, 0xFC));
    p.setColor(QPalette::Link, accent);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    // Styles that etch disabled text draw it a second time in Light, a pixel
    // off: on the window's own colour that copy cannot be seen.
    p.setColor(QPalette::Disabled, QPalette::Light, window);
    return p;
}

} // namespace

QPalette ThemeController::darkPalette()
{
    return make(QColor(0x1E, 0x1F, 0x1F), QColor(0x15, 0x16, 0x16), QColor(0xFD, 0xFD, 0xFC), QColor(0x2A, 0x2C, 0x2C),
                {QColor(0x4A, 0x4C, 0x4C), QColor(0x3A, 0x3C, 0x3C), QColor(0x37, 0x39, 0x3A), QColor(0x15, 0x16, 0x16),
                 QColor(0x00, 0x00, 0x00)},
                QColor(0x8A, 0x8C, 0x8B));
}

QPalette ThemeController::lightPalette()
{
    return make(QColor(0xF0, 0xF0, 0xEE), QColor(0xFD, 0xFD, 0xFC), QColor(0x09, 0x0A, 0x0A), QColor(0xFD, 0xFD, 0xFC),
                {QColor(0xFF, 0xFF, 0xFF), QColor(0xF7, 0xF7, 0xF6), QColor(0xD9, 0xDA, 0xD8), QColor(0xA0, 0xA1, 0xA0),
                 QColor(0x6B, 0x6E, 0x6D)},
                QColor(0x6B, 0x6E, 0x6D));
}

bool ThemeController::windowsAreDark() { return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5; }

void ThemeController::apply(AppTheme theme, bool switchDesktop)
{
    // The palette's highlight is the accent: a new accent, or a new accent
    // of the desktop behind «System», gives the windows the palette anew.
    static const QMetaObject::Connection accent = QObject::connect(&ThemeStore::shared(), &ThemeStore::themeChanged, qApp,
                                                                   [] { setWindowsDark(windowsAreDark()); });
    Q_UNUSED(accent);
    DesktopSettings& desktop = DesktopSettings::shared();
    QObject::disconnect(g_follow);
    if (theme == AppTheme::system) {
        g_fixedDark.reset();
        setWindowsDark(desktop.darkMode());
        g_follow = QObject::connect(&desktop, &DesktopSettings::darkModeChanged, qApp, [] {
            if (!g_fixedDark)
                setWindowsDark(DesktopSettings::shared().darkMode());
        });
        return;
    }
    const bool night = theme == AppTheme::night;
    g_fixedDark = night;
    setWindowsDark(night);
    if (!switchDesktop)
        return;
    // The wallpaper follows the switch, also when the switch failed: the
    // desktop tool reports its own failure through DesktopSettings::message.
    desktop.setDarkMode(night, [night](const QString&) {
        const Prefs& prefs = Prefs::shared();
        ThemeController().applyWallpaper(night ? prefs.nightWallpaper() : prefs.paperWallpaper());
    });
}

void ThemeController::applyWallpaper(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return;
    const QFileInfo file(*path);
    if (!file.exists() || !file.isFile())
        return;
    DesktopSettings::shared().setWallpaper(file.absoluteFilePath(), {});
}
