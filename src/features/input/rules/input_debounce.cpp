#include "features/input/rules/input_debounce.h"

#include <cmath>

bool InputDebounce::accept(int code, double time, bool repeating, double threshold)
{
    if (repeating)
        return true;
    auto it = last.find(code);
    if (it != last.end() && time >= it.value()) {
        const bool passes = time - it.value() >= threshold;
        it.value() = time;
        return passes;
    }
    last.insert(code, time);
    return true;
}

int TiltWheel::direction(double vertical, double horizontal, bool continuous)
{
    if (continuous)
        return 0;
    if (std::abs(horizontal) > std::abs(vertical) && std::abs(horizontal) >= 1)
        return horizontal > 0 ? 1 : -1;
    return 0;
}
