#pragma once

#include "kit/export.h"

#include <QSet>
#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// The rules of the island pane. Pure; any thread.
namespace IslandSettingsRules {

/// Whether a calendar's switch is on: every calendar while the stored set is
/// empty (empty means all), else the calendars the set names.
bool calendarOn(const QSet<QString>& selected, const QString& id);

/// The set to store after switching one calendar on or off. It starts from
/// the stored set (all calendars while that is empty) without the ids of
/// calendars that no longer exist; a result naming every calendar is stored
/// as the empty set.
QSet<QString> toggledCalendars(const QSet<QString>& selected, const QStringList& calendars, const QString& id,
                               bool on);

} // namespace IslandSettingsRules

QUELLIX_EXPORT_END
