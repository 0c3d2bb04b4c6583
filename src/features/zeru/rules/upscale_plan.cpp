#include "features/zeru/rules/upscale_plan.h"

#include <algorithm>
#include <cmath>

namespace UpscalePlan {

Size imageSize(int width, int height, double factor, int maxLongSide)
{
    if (width < 1 || height < 1 || factor < 1)
        return {width, height, 1.0};
    const double longSide = std::max(width, height);
    const double scale = longSide * factor > maxLongSide ? maxLongSide / longSide : factor;
    return {static_cast<int>(std::round(scale * width)), static_cast<int>(std::round(scale * height)), scale};
}

std::optional<Size> videoSize(int width, int height, double factor)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    const bool portrait = width < height;
    const double boxW = portrait ? maxVideoHeight : maxVideoWidth;
    const double boxH = portrait ? maxVideoWidth : maxVideoHeight;
    const double scale = std::min({factor, boxW / width, boxH / height});
    if (scale <= 1.05)
        return std::nullopt;
    const auto even = [scale](int side) { return std::max(2, 2 * static_cast<int>(std::round(scale * side / 2))); };
    return Size{even(width), even(height), scale};
}

} // namespace UpscalePlan
