#include "features/calendar/calendar_choice.h"

#include "core/prefs.h"
#include "features/calendar/calendar_service.h"
#include "features/island/rules/island_settings_rules.h"
#include "kit/plain_text.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

CalendarChoice::CalendarChoice(Prefs& prefs, CalendarService& calendars, QWidget* parent)
    : QGroupBox(QStringLiteral("Kalender"), parent), m_prefs(prefs), m_calendars(calendars)
{
    setObjectName(QStringLiteral("calendars"));
    auto* layout = new QVBoxLayout(this);
    m_rows = new QVBoxLayout;
    layout->addLayout(m_rows);
    layout->addWidget(FormText::caption(
        QStringLiteral("Keine Auswahl bedeutet alle Kalender. Nur lesend, über die Kalender des Desktops.")));
    connect(&m_calendars, &CalendarService::accessChanged, this, &CalendarChoice::rebuild);
    connect(&m_calendars, &CalendarService::calendarsChanged, this, &CalendarChoice::rebuild);
    rebuild();
    m_calendars.reload();
}

void CalendarChoice::rebuild()
{
    // Without readable calendars the section is left out entirely.
    setVisible(m_calendars.hasFullAccess());
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<CalendarService::Calendar>& list = m_calendars.calendars();
    QStringList ids;
    for (const CalendarService::Calendar& c : list)
        ids << c.id;
    for (const CalendarService::Calendar& c : list) {
        auto* box = new QCheckBox(PlainText::withoutMnemonics(c.title));
        box->setObjectName(c.id);
        box->setChecked(IslandSettingsRules::calendarOn(m_prefs.selectedCalendarIDs(), c.id));
        connect(box, &QCheckBox::toggled, this, [this, ids, id = c.id](bool on) {
            m_prefs.setSelectedCalendarIDs(IslandSettingsRules::toggledCalendars(m_prefs.selectedCalendarIDs(), ids, id, on));
            m_calendars.reload();
            // The empty set turns every switch on again.
            for (QCheckBox* other : findChildren<QCheckBox*>()) {
                const QSignalBlocker quiet(other);
                other->setChecked(IslandSettingsRules::calendarOn(m_prefs.selectedCalendarIDs(), other->objectName()));
            }
        });
        m_rows->addWidget(box);
    }
}
