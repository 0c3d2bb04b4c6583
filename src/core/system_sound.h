#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// The named sounds the settings offer ("Glass", "Ping" …), played from the
/// desktop's freedesktop sound theme. Main thread; returns at once.
namespace SystemSound {

/// The freedesktop sound for a name ("Glass" is "complete"); empty for an
/// unknown name.
QString freedesktopName(const QString& name);

/// Plays the sound through canberra-gtk-play, else paplay with the theme's
/// file; without either, or for an unknown name, nothing plays.
void play(const QString& name);

} // namespace SystemSound

QUELLIX_EXPORT_END
