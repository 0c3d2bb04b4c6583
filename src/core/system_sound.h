#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Sounds of the desktop's freedesktop sound theme ("complete", "bell" …),
/// by their id or by a name that settings of earlier versions hold. Main
/// thread; returns at once.
namespace SystemSound {

/// The freedesktop sound for a name: an id as it is, an earlier name as the
/// sound it stood for; empty for an unknown name.
QString freedesktopName(const QString& name);

/// Plays the sound through canberra-gtk-play, else paplay with the theme's
/// file; without either, or for an unknown name, nothing plays.
void play(const QString& name);

} // namespace SystemSound

QUELLIX_EXPORT_END
