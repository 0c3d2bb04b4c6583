#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class Prefs;
class QWidget;
class WeatherService;

/// The weather section of the island's settings: the city, a button that
/// loads its weather, and what was found or the failure. Main thread only.
namespace WeatherSettings {
QWidget* makeSection(Prefs& prefs, WeatherService& weather);
/// The object name of the city field, for roads that lead to it.
inline constexpr const char cityField[] = "city";
} // namespace WeatherSettings

QUELLIX_EXPORT_END
