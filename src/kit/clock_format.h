#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Countdown texts of the island. Pure; any thread.
namespace Clock {

/// Seconds rounded up to the next whole second, negatives as 0: "m:ss" below
/// one hour, "h:mm:ss" from one hour on.
QString format(double seconds);

} // namespace Clock

QUELLIX_EXPORT_END
