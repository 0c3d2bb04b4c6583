#pragma once

#include "kit/export.h"

#include <QRect>
#include <QWidget>

#include <functional>

#include <QColor>

QUELLIX_EXPORT_BEGIN

class IslandWindowSystem;
class QPropertyAnimation;

/// The scrim's tint colour and strength for the island style.
struct ScrimLook {
    QColor tint;
    double strength = 0;
    static ScrimLook forStyle(bool glass, bool dark);
    /// For the shared island theme now.
    static ScrimLook current();
};

/// Dims the island's screen while the island is open, darkest at the top
/// edge where it hangs. One click-through window for the whole run, placed
/// below the island panel. Main thread only.
class ScrimController final : public QObject {
    Q_OBJECT
public:
    static ScrimController& shared();

    /// "island.dimAround"; on while empty.
    std::function<bool()> dimAround;
    /// The user asked for less motion: show and hide at once.
    std::function<bool()> reduceMotion;
    /// Set by the island controller: the window system that makes the scrim
    /// a click-through panel.
    IslandWindowSystem* windowSystem = nullptr;

    /// screen: Qt coordinates of the screen to cover; below: the island panel.
    void show(const QRect& screen, QWidget* below);
    void hide();
    QWidget* window() const { return m_panel; }

private:
    ScrimController() = default;
    QWidget* make();
    QWidget* m_panel = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};

QUELLIX_EXPORT_END
