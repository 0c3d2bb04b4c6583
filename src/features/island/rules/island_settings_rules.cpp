#include "features/island/rules/island_settings_rules.h"

namespace IslandSettingsRules {

bool calendarOn(const QSet<QString>& selected, const QString& id) { return selected.isEmpty() || selected.contains(id); }

QSet<QString> toggledCalendars(const QSet<QString>& selected, const QStringList& calendars, const QString& id,
                               bool on)
{
    const QSet<QString> all(calendars.begin(), calendars.end());
    // Ids of deleted calendars go first: counted along, they made a partial
    // choice look complete and so selected every calendar.
    QSet<QString> next = selected.isEmpty() ? all : (selected & all);
    if (on)
        next.insert(id);
    else
        next.remove(id);
    if (next == all)
        return {};
    return next;
}

} // namespace IslandSettingsRules
