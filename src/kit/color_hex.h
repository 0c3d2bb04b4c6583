#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

QUELLIX_EXPORT_BEGIN

namespace ColorHex {
/// How the colour picker copies a colour, stored under "colors.format". The
/// last writes a colour literal for declarative UI code.
enum class CopyFormat { hex, rgb, hsl, swiftUI };
} // namespace ColorHex

template <>
struct RawNames<ColorHex::CopyFormat> {
    static constexpr std::array<const char*, 4> names{"hex", "rgb", "hsl", "swiftUI"};
};

QUELLIX_EXPORT_END
