#pragma once

#include "kit/export.h"

#include <QtGlobal>

QUELLIX_EXPORT_BEGIN

/// Colour arithmetic of the accent themes, on 0xRRGGBB values. Pure.
namespace AccentColor {

/// The three shades of an accent, each 0xRRGGBB.
struct Shades {
    quint32 light = 0; ///< for text on dark backgrounds
    quint32 base = 0;  ///< the accent itself: fills and tint
    quint32 deep = 0;  ///< for text on light backgrounds

    bool operator==(const Shades&) const = default;
};

constexpr int red(quint32 rgb) { return int((rgb >> 16) & 0xFF); }
constexpr int green(quint32 rgb) { return int((rgb >> 8) & 0xFF); }
constexpr int blue(quint32 rgb) { return int(rgb & 0xFF); }
constexpr quint32 rgb(int r, int g, int b) { return quint32(r) << 16 | quint32(g) << 8 | quint32(b); }

/// Each channel 35 % of the way to white, halves rounded away from zero.
quint32 lighter(quint32 rgb);
/// Each channel 35 % of the way to black, rounded the same way.
quint32 deeper(quint32 rgb);
/// Shades of a colour of the user's own: lighter, the colour, deeper.
Shades customShades(quint32 rgb);
/// Text on a fill of this colour must be dark (relative luminance above 0.6).
bool needsDarkText(quint32 rgb);

/// 0xRRGGBB of colour components in 0...1 (clamped, out-of-range and
/// extended values included; a non-number counts as 0).
quint32 hex(double red, double green, double blue);

} // namespace AccentColor

QUELLIX_EXPORT_END
