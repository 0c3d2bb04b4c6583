#pragma once

#include "kit/export.h"

#include <QHash>

QUELLIX_EXPORT_BEGIN

/// The bounce filter of keys and clicks: a press of the same code that
/// follows the previous one too closely is a bounce. Times are seconds of a
/// monotonic clock. Plain value; one owner at a time.
struct InputDebounce {
    /// The time of each code's most recent press.
    QHash<int, double> last;

    /// Whether the press may pass. Automatic repeats always pass and leave
    /// the table alone; a blocked press also moves the reference forward,
    /// so a chattering key stays blocked until it rests for `threshold`.
    bool accept(int code, double time, bool repeating, double threshold);
};

/// Whether a wheel event is a sideways tilt of a mouse wheel.
namespace TiltWheel {
/// -1 left, +1 right, 0 no tilt (smooth devices never tilt).
int direction(double vertical, double horizontal, bool continuous);
} // namespace TiltWheel

QUELLIX_EXPORT_END
