#include "ui/theme.h"
#include "core/prefs_keys.h"

#include "core/defaults.h"
#include "platform/desktop_settings.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace {

const QString accentKey = QString::fromLatin1(SettingsKey::appearanceAccent);
const QString customKey = QString::fromLatin1(SettingsKey::appearanceAccentCustom);

/// The program's own accent (Brisko), worn by «System» where the desktop names none.
constexpr AccentColor::Shades quellixAccent{0xD63C7A, 0xD63C7A, 0xC9326F};

Theme make(const char* id, const QString& name, quint32 light, quint32 base, quint32 deep, bool darkText)
{
    return {QString::fromLatin1(id), name, AccentColor::Shades{light, base, deep}, darkText};
}

} // namespace

QColor colorFromHex(quint32 rgb)
{
    return QColor(AccentColor::red(rgb), AccentColor::green(rgb), AccentColor::blue(rgb));
}

quint32 colorHex(const QColor& color)
{
    if (!color.isValid())
        return 0;
    const QColor srgb = color.toRgb();
    return AccentColor::hex(srgb.redF(), srgb.greenF(), srgb.blueF());
}

QColor AppearanceColor::resolve(bool darkAppearance, bool highContrast) const
{
    if (systemAccent)
        return Theme::systemAccent();
    if (highContrast)
        return colorFromHex(darkAppearance ? highContrastDark.value_or(dark) : highContrastLight.value_or(light));
    return colorFromHex(darkAppearance ? dark : light);
}

QColor AppearanceColor::resolve(const QPalette& palette) const
{
    const bool darkAppearance = palette.color(QPalette::Window).lightnessF() < 0.5;
    return resolve(darkAppearance, DesktopSettings::shared().increaseContrast());
}

const QList<Theme>& Theme::all()
{
    static const QList<Theme> themes = {
        system(),
        make("brisko", QStringLiteral("Brisko"), quellixAccent.light, quellixAccent.base, quellixAccent.deep, false),
        make("blue", QStringLiteral("Blau"), 0x7CC0FF, 0x0A84FF, 0x0064D2, false),
        make("indigo", QStringLiteral("Indigo"), 0xA5ADFF, 0x5E6AD2, 0x4650B8, false),
        make("violet", QStringLiteral("Violett"), 0xB9A6FF, 0x7B5CFF, 0x6342E6, false),
        make("pink", QStringLiteral("Pink"), 0xFF9CCB, 0xE84A93, 0xC0306F, false),
        make("red", QStringLiteral("Rot"), 0xFF8A9A, 0xE11D48, 0xBE123C, false),
        make("orange", QStringLiteral("Orange"), 0xFFB87A, 0xF97316, 0xC2410C, false),
        make("yellow", QStringLiteral("Gelb"), 0xFFE17A, 0xF5B800, 0x946800, true),
        make("mint", QStringLiteral("Minze"), 0x8EEBC4, 0x2BC48A, 0x0F7A55, true),
        make("teal", QStringLiteral("Türkis"), 0x8BE9F5, 0x06B6D4, 0x0E7490, true),
        make("graphite", QStringLiteral("Graphit"), 0xC7C7CC, 0x7C7C84, 0x55555C, false),
    };
    return themes;
}

Theme Theme::custom(quint32 rgb)
{
    rgb &= 0xFFFFFF;
    return {QStringLiteral("custom"), QStringLiteral("Eigene Farbe"), AccentColor::customShades(rgb),
            AccentColor::needsDarkText(rgb)};
}

Theme Theme::system() { return {QStringLiteral("system"), QStringLiteral("System"), std::nullopt, false}; }

std::optional<QColor> Theme::tint() const
{
    if (!shades)
        return std::nullopt;
    return colorFromHex(shades->base);
}

AppearanceColor Theme::accentText() const
{
    if (!shades)
        return AppearanceColor{0, 0, std::nullopt, std::nullopt, true};
    return AppearanceColor{shades->deep, shades->light};
}

QColor Theme::systemAccent()
{
    if (const auto accent = DesktopSettings::shared().accentColor())
        return *accent;
    // Where the desktop names no accent, the program's own stands in, in
    // every style of the island and in every window alike.
    return colorFromHex(quellixAccent.base);
}

ThemeStore& ThemeStore::shared()
{
    static auto* store = new ThemeStore();
    return *store;
}

ThemeStore::ThemeStore()
{
    reload();
    DesktopSettings& desktop = DesktopSettings::shared();
    connect(&desktop, &DesktopSettings::accentColorChanged, this, [this] {
        readMulticolor();
        // A fixed accent can change colour without changing the flag.
        if (m_themeID == u"system" || !Theme::all().contains(theme()))
            Q_EMIT themeChanged();
    });
}

void ThemeStore::reload()
{
    Defaults& store = Defaults::standard();
    const QVariant custom = store.object(customKey);
    const bool isInteger = custom.typeId() == QMetaType::LongLong || custom.typeId() == QMetaType::Int
        || custom.typeId() == QMetaType::UInt || custom.typeId() == QMetaType::ULongLong;
    const quint32 hex = isInteger ? quint32(custom.toLongLong() & 0xFFFFFFFF) : 0x2BC48A;
    const QString id = qEnvironmentVariableIsSet("APP_ACCENT") ? qEnvironmentVariable("APP_ACCENT")
                                                              : store.string(accentKey).value_or(QStringLiteral("system"));
    const bool changedHex = std::exchange(m_customHex, hex) != hex;
    const bool changedID = std::exchange(m_themeID, id) != id;
    readMulticolor();
    if (changedHex)
        Q_EMIT customHexChanged();
    if (changedID)
        Q_EMIT themeIDChanged();
    if (changedHex || changedID)
        Q_EMIT themeChanged();
}

void ThemeStore::readMulticolor()
{
    const bool multicolor = !DesktopSettings::shared().accentColor().has_value();
    if (std::exchange(m_macIsMulticolor, multicolor) == multicolor)
        return;
    Q_EMIT macIsMulticolorChanged();
    Q_EMIT themeChanged();
}

void ThemeStore::setThemeID(const QString& id)
{
    Defaults::standard().set(accentKey, id);
    if (std::exchange(m_themeID, id) == id)
        return;
    Q_EMIT themeIDChanged();
    Q_EMIT themeChanged();
}

void ThemeStore::setCustomHex(quint32 rgb)
{
    Defaults::standard().set(customKey, qint64(rgb));
    if (std::exchange(m_customHex, rgb) == rgb)
        return;
    Q_EMIT customHexChanged();
    if (m_themeID == u"custom")
        Q_EMIT themeChanged();
}

Theme ThemeStore::theme() const
{
    if (m_themeID == u"custom")
        return Theme::custom(m_customHex);
    Theme found = Theme::system();
    for (const Theme& t : Theme::all()) {
        if (t.id == m_themeID) {
            found = t;
            break;
        }
    }
    // Without a fixed desktop accent, "system" wears the program's own colour.
    if (found.id == u"system" && m_macIsMulticolor)
        found.shades = quellixAccent;
    return found;
}

namespace Palette {
QColor danger() { return QColor(0xFF, 0x3B, 0x30); }
QColor caution() { return QColor(0xFF, 0x95, 0x00); }
QColor diffRemoved()
{
    QColor c = danger();
    c.setAlphaF(0.15f);
    return c;
}
QColor diffAdded()
{
    QColor c(0x28, 0xCD, 0x41);
    c.setAlphaF(0.15f);
    return c;
}
} // namespace Palette

namespace Themed {

namespace {
void tint(QWidget* root, const ThemeStore& store)
{
    QPalette palette = root->palette();
    const QColor accent = store.theme().tint().value_or(Theme::systemAccent());
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::Link, accent);
    }
    root->setPalette(palette);
}
} // namespace

void apply(QWidget* root, ThemeStore& store)
{
    if (!root)
        return;
    tint(root, store);
    QPointer<QWidget> guard(root);
    QObject::connect(&store, &ThemeStore::themeChanged, root, [guard, &store] {
        if (guard)
            tint(guard, store);
    });
}

} // namespace Themed
