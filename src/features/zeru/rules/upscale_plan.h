#pragma once

#include "kit/export.h"

#include <optional>

QUELLIX_EXPORT_BEGIN

/// How far images and videos are enlarged: images up to 12000 pixels on the
/// long side, videos into a 3840 × 2160 box (turned for portrait clips).
/// Pure; any thread.
namespace UpscalePlan {

inline constexpr int maxImageLongSide = 12000;
inline constexpr int maxVideoWidth = 3840;
inline constexpr int maxVideoHeight = 2160;

struct Size {
    int width = 0;
    int height = 0;
    /// The effective scale.
    double factor = 1;
    bool operator==(const Size&) const = default;
};

/// The enlarged size of an image, limited to `maxLongSide` on its long side;
/// a side or factor below 1 gives the size unchanged at scale 1.
Size imageSize(int width, int height, double factor, int maxLongSide = maxImageLongSide);

/// The enlarged even size of a video, or nothing when it already fills the
/// box or comes within 5 % of it.
std::optional<Size> videoSize(int width, int height, double factor);

} // namespace UpscalePlan

QUELLIX_EXPORT_END
