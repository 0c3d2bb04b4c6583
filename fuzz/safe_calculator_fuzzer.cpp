// Feeds arbitrary text to the calculator: it must return a finite value or
// nothing, and never crash, recurse without bound or read out of bounds.
#include "kit/safe_calculator.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto value = SafeCalculator::evaluate(text); value && !std::isfinite(*value))
        std::abort();
    return 0;
}
