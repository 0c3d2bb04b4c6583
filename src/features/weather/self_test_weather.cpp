#include "core/prefs.h"
#include "core/self_test.h"
#include "features/weather/weather_service.h"

namespace SelfTest {

// One live forecast for Zürich through the service's own exchange, on an
// instance of its own, so the shared service's readings stay untouched.
void weather()
{
    WeatherService probe(Prefs::shared(), [] { return QDateTime::currentDateTimeUtc(); });
    WeatherService::applyBaseOverride(probe);
    bool finished = false;
    std::optional<WeatherCurrent> reading;
    probe.fetch(QStringLiteral("Zürich"), [&](std::optional<WeatherCurrent> r) {
        reading = std::move(r);
        finished = true;
    });
    waitUntil([&] { return finished; }, 400, 50);
    if (!reading) {
        skip(QStringLiteral("Wetter: kein Netz (%1)").arg(WeatherService::failureText()));
        return;
    }
    check(QStringLiteral("Wetter von Open-Meteo"),
          reading->place.contains(QStringLiteral("Zürich")) && reading->temperature > -40 && reading->temperature < 50,
          QStringLiteral("%1 %2°").arg(reading->place).arg(reading->temperature));
}

} // namespace SelfTest
