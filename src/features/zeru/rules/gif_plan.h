#pragma once

#include "kit/export.h"

#include <QList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Timing and size of the animated GIF of a video stretch: at most 12 s,
/// 10 frames a second, at most 480 pixels on the long side, 0.1 s a frame,
/// looping forever. Pure; any thread.
namespace GIFPlan {

inline constexpr int maxLongSide = 480;
inline constexpr double framesPerSecond = 10;
inline constexpr double maxDuration = 12;
inline constexpr double delay = 0.1;

struct Range {
    double start = 0;
    double end = 0;
};
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

/// The stretch of a video of `duration` seconds that becomes the GIF.
Range clampedRange(double duration, std::optional<double> start, std::optional<double> end);
/// The frame times in seconds, in order; empty when the stretch holds none.
QList<double> frameTimes(double duration, std::optional<double> start, std::optional<double> end);
/// The frame size: fitted to 480 on the long side, never enlarged.
Size scaledSize(int width, int height);

} // namespace GIFPlan

QUELLIX_EXPORT_END
