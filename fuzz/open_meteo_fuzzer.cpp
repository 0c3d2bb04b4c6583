// Open-Meteo's answers are read as they come off the network.
#include "features/weather/rules/weather_rules.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)OpenMeteo::decodeSearch(bytes);
    if (const auto w = OpenMeteo::decodeForecast(bytes, QStringLiteral("X"), QDateTime())) {
        if (w->hours.size() > 12)
            __builtin_trap();
        (void)Sparkline::points(Sparkline::normalized(w->hours), QSizeF(120, 20));
    }
    return 0;
}
