#include "features/island/rules/island_nav_layout.h"

#include <algorithm>
#include <cmath>

namespace IslandNavLayout {

double tabMinWidth(int count, double available)
{
    const double a = available < 0 ? 0 : available;
    const int n = count <= 0 ? 1 : count;
    const double w = std::floor(a / n);
    return std::min(preferredTab, std::max(minimumTab, w));
}

} // namespace IslandNavLayout
