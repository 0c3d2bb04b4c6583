#include "ui/island_theme.h"
#include "core/prefs_keys.h"

#include "core/defaults.h"
#include "platform/desktop_settings.h"
#include "ui/theme.h"

namespace {
const QString styleKey = QString::fromLatin1(SettingsKey::islandStyle);
}

namespace IslandStyles {

QString rawValue(IslandStyle style)
{
    return style == IslandStyle::glass ? QStringLiteral("glass") : QStringLiteral("notch");
}

std::optional<IslandStyle> fromRawValue(const QString& raw)
{
    if (raw == u"notch")
        return IslandStyle::notch;
    if (raw == u"glass")
        return IslandStyle::glass;
    return std::nullopt;
}

} // namespace IslandStyles

IslandTheme& IslandTheme::shared()
{
    static auto* theme = new IslandTheme();
    return *theme;
}

IslandTheme::IslandTheme()
{
    reload();
    DesktopSettings& desktop = DesktopSettings::shared();
    connect(&desktop, &DesktopSettings::darkModeChanged, this, [this] { setMacIsDark(readMacDark()); });
    connect(&desktop, &DesktopSettings::increaseContrastChanged, this,
            [this] { setIncreaseContrast(DesktopSettings::shared().increaseContrast()); });
    connect(&ThemeStore::shared(), &ThemeStore::themeChanged, this, &IslandTheme::paletteChanged);
}

void IslandTheme::reload()
{
    setMacIsDark(readMacDark());
    setIncreaseContrast(DesktopSettings::shared().increaseContrast());
    const QString text = qEnvironmentVariableIsSet("APP_ISLAND_STYLE")
        ? qEnvironmentVariable("APP_ISLAND_STYLE")
        : Defaults::standard().string(styleKey).value_or(QString());
    const IslandStyle style = text == u"glass" ? IslandStyle::glass : IslandStyle::notch;
    if (std::exchange(m_style, style) != style) {
        Q_EMIT styleChanged();
        Q_EMIT paletteChanged();
    }
}

bool IslandTheme::readMacDark() { return DesktopSettings::shared().darkMode(); }

void IslandTheme::setStyle(IslandStyle style)
{
    Defaults::standard().set(styleKey, IslandStyles::rawValue(style));
    if (std::exchange(m_style, style) == style)
        return;
    Q_EMIT styleChanged();
    Q_EMIT paletteChanged();
}

void IslandTheme::setMacIsDark(bool dark)
{
    if (std::exchange(m_macIsDark, dark) == dark)
        return;
    Q_EMIT macIsDarkChanged();
    if (m_style == IslandStyle::glass)
        Q_EMIT paletteChanged();
}

void IslandTheme::setIncreaseContrast(bool on)
{
    if (std::exchange(m_increaseContrast, on) == on)
        return;
    Q_EMIT increaseContrastChanged();
    Q_EMIT paletteChanged();
}

IslandPalette IslandTheme::palette() const
{
    IslandPalette p = m_style == IslandStyle::glass ? IslandPalette::glass(m_macIsDark, Theme::systemAccent())
                                                    : IslandPalette::notch();
    // «System» is one colour in both styles: the desktop's accent, else
    // the program's own (which the store gives as shades).
    const Theme theme = ThemeStore::shared().theme();
    if (theme.shades) {
        p.accent = colorFromHex(theme.shades->base);
        p.dot = p.accent;
        p.accentText = colorFromHex(p.scheme == IslandPalette::Scheme::dark ? theme.shades->light : theme.shades->deep);
        // The program's own accent keeps the style's own ink on it.
        if (theme.id != u"system")
            p.onAccent = theme.darkText ? QColor(0x16, 0x16, 0x1C) : QColor(Qt::white);
    } else {
        p.accent = Theme::systemAccent();
        p.dot = p.accent;
        p.accentText = p.accent;
    }
    if (m_increaseContrast) {
        p.secondaryText = withOpacity(p.primaryText, 0.9);
        p.tertiaryText = withOpacity(p.primaryText, 0.78);
        p.separator = withOpacity(p.primaryText, 0.35);
    }
    return p;
}
