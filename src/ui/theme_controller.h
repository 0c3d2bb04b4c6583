#pragma once

#include "kit/export.h"

#include "kit/app_theme.h"

#include <QPalette>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Carries out the chosen appearance: the program's own windows and, on
/// request, the desktop's dark mode and wallpaper. Keeps no state; any
/// instance serves. Main thread only.
class ThemeController final {
public:
    /// `system` lets the windows follow the desktop; `night` and `paper` fix
    /// them dark or light. With `switchDesktop`, night and paper also switch
    /// the desktop's dark mode and then set the matching wallpaper of the
    /// settings (`nightWallpaper`, `paperWallpaper`).
    void apply(AppTheme theme, bool switchDesktop);
    /// Sets the picture at `path` as the wallpaper of every screen; nothing
    /// happens without a path or when no file is there any more.
    void applyWallpaper(const std::optional<QString>& path);

    /// The application palettes of the two fixed appearances.
    static QPalette darkPalette();
    static QPalette lightPalette();
    /// The appearance the program's windows have now: true when dark.
    static bool windowsAreDark();
};

QUELLIX_EXPORT_END
