#pragma once

#include "kit/export.h"

#include "ui/island_palette.h"

#include <QObject>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The two island looks.
enum class IslandStyle { notch, glass };

namespace IslandStyles {
QString rawValue(IslandStyle style);
/// Exact raw values only.
std::optional<IslandStyle> fromRawValue(const QString& raw);
} // namespace IslandStyles

/// The appearance state of the island and the palette resolved from it.
/// Main thread only; one instance, `shared()`. "island.style" always lives in
/// the standard store; APP_ISLAND_STYLE, when set, decides the starting style.
class IslandTheme final : public QObject {
    Q_OBJECT
    Q_PROPERTY(IslandStyle style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(bool macIsDark READ macIsDark NOTIFY macIsDarkChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY increaseContrastChanged)
public:
    static IslandTheme& shared();

    IslandStyle style() const { return m_style; }
    /// Writes "island.style" every time; notifies only on a change.
    void setStyle(IslandStyle style);
    /// The desktop prefers a dark appearance.
    bool macIsDark() const { return m_macIsDark; }
    bool increaseContrast() const { return m_increaseContrast; }

    /// The palette for the current state; computed on every call.
    IslandPalette palette() const;

    /// The desktop's dark-mode preference right now.
    static bool readMacDark();

    /// Reads style, dark mode and contrast afresh, as at first use. For tests.
    void reload();

Q_SIGNALS:
    void styleChanged();
    void macIsDarkChanged();
    void increaseContrastChanged();
    /// Anything `palette()` reads has changed; views repaint.
    void paletteChanged();

private:
    IslandTheme();
    void setMacIsDark(bool dark);
    void setIncreaseContrast(bool on);

    IslandStyle m_style = IslandStyle::notch;
    bool m_macIsDark = false;
    bool m_increaseContrast = false;
};

/// The palette of `IslandTheme::shared()`; the one way views read colours.
inline IslandPalette islandPalette() { return IslandTheme::shared().palette(); }

QUELLIX_EXPORT_END
