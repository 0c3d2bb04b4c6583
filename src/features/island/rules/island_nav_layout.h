#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// Layout rules of the page tabs, in points.
namespace IslandNavLayout {
inline constexpr double preferredTab = 28;
inline constexpr double minimumTab = 18;
/// The width of each of count tabs sharing available points: floor of the
/// share, clamped to minimumTab…preferredTab.
double tabMinWidth(int count, double available);
} // namespace IslandNavLayout

QUELLIX_EXPORT_END
