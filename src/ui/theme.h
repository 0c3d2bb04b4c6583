#pragma once

#include "kit/export.h"

#include "kit/accent_color.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// A colour that depends on the appearance it is drawn in: light or dark,
/// normal or high contrast.
struct AppearanceColor {
    quint32 light = 0;
    quint32 dark = 0;
    std::optional<quint32> highContrastLight;
    std::optional<quint32> highContrastDark;
    /// Set for the desktop's own accent colour; the four values are unused then.
    bool systemAccent = false;

    QColor resolve(bool darkAppearance, bool highContrast) const;
    /// Resolves for the appearance of the given palette (dark when its window
    /// colour is dark) and the desktop's contrast setting.
    QColor resolve(const QPalette& palette) const;

    bool operator==(const AppearanceColor&) const = default;
};

/// One accent theme of the picker.
struct Theme {
    QString id;
    QString name;
    std::optional<AccentColor::Shades> shades;
    bool darkText = false;

    bool operator==(const Theme&) const = default;

    /// The built-in themes in picker order, "system" first.
    static const QList<Theme>& all();
    /// The theme of a colour of the user's own (0xRRGGBB).
    static Theme custom(quint32 rgb);
    /// The theme that follows the desktop's accent colour.
    static Theme system();

    /// The opaque colour of `base`; nothing when the theme has no shades.
    std::optional<QColor> tint() const;
    /// The accent for text on the normal background: `deep` on light, `light`
    /// on dark; the desktop's accent colour for a theme without shades.
    AppearanceColor accentText() const;

    /// The desktop's accent colour, else the program's own (Brisko's base).
    static QColor systemAccent();
};

/// An opaque colour from 0xRRGGBB.
QColor colorFromHex(quint32 rgb);
/// 0xRRGGBB of a colour (components clamped to 0...1, opacity ignored); 0 for
/// an invalid colour.
quint32 colorHex(const QColor& color);

/// The accent the user chose. Main thread only; one instance, `shared()`.
/// "appearance.accent" and "appearance.accentCustom" always live in the
/// standard store; APP_ACCENT, when set, decides the starting theme.
class ThemeStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeID READ themeID WRITE setThemeID NOTIFY themeIDChanged)
    Q_PROPERTY(quint32 customHex READ customHex WRITE setCustomHex NOTIFY customHexChanged)
    Q_PROPERTY(bool macIsMulticolor READ macIsMulticolor NOTIFY macIsMulticolorChanged)
public:
    static ThemeStore& shared();

    QString themeID() const { return m_themeID; }
    /// Writes "appearance.accent" every time; notifies only on a change.
    void setThemeID(const QString& id);
    quint32 customHex() const { return m_customHex; }
    /// Writes "appearance.accentCustom" every time; notifies only on a change.
    void setCustomHex(quint32 rgb);
    /// The desktop offers no fixed accent colour.
    bool macIsMulticolor() const { return m_macIsMulticolor; }

    /// The theme in effect.
    Theme theme() const;

    /// Reads the store's state afresh from the settings and the environment,
    /// as at first use. For tests.
    void reload();

Q_SIGNALS:
    void themeIDChanged();
    void customHexChanged();
    void macIsMulticolorChanged();
    /// Any change that can change `theme()`.
    void themeChanged();

private:
    ThemeStore();
    void readMulticolor();

    QString m_themeID;
    quint32 m_customHex = 0x2BC48A;
    bool m_macIsMulticolor = true;
};

/// Four fixed colours of app windows.
namespace Palette {
QColor danger();
QColor caution();
QColor diffRemoved();
QColor diffAdded();
} // namespace Palette

/// Tints a window or panel with the accent of `store`: its palette's
/// highlight and link colours follow the theme, live. Without shades the
/// desktop's accent applies.
namespace Themed {
void apply(QWidget* root, ThemeStore& store = ThemeStore::shared());
}

QUELLIX_EXPORT_END
