#pragma once

#include "kit/export.h"

#include "kit/color_hex.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The colour picker's texts: a colour is exchanged as "#RRGGBB" and copied
/// in the chosen CopyFormat. Pure; any thread.
namespace ColorHex {

/// The format's title in the picker ("HEX", "RGB", "HSL", "SwiftUI").
QString title(CopyFormat format);

struct Components {
    double red = 0;
    double green = 0;
    double blue = 0;
};
struct Hsl {
    double hue = 0;        ///< degrees, 0 up to 360
    double saturation = 0; ///< 0 … 1
    double lightness = 0;  ///< 0 … 1
};

/// "#RRGGBB" in upper case; each component limited to 0 … 1 (NaN is 0).
QString string(double red, double green, double blue);
/// Exactly "#" and six hexadecimal digits; no result otherwise.
std::optional<Components> components(const QString& hex);
Hsl hsl(double red, double green, double blue);
/// The text copied for a colour; text that is no colour comes back unchanged.
QString copyString(const QString& hex, CopyFormat format);

} // namespace ColorHex

QUELLIX_EXPORT_END
