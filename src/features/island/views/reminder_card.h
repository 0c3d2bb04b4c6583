#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"
#include "ui/surface_frame.h"

QUELLIX_EXPORT_BEGIN

class IslandPillButton;

/// The card of a task whose reminder is due: the time it was set for, its
/// title, "+10 Min." and "Erledigt". Both buttons make the task leave the due list, which removes
/// the card. Main thread only.
class ReminderCard final : public SurfaceFrame {
    Q_OBJECT
public:
    /// The reminders outlive the card.
    ReminderCard(IslandReminders::Reminder task, IslandReminders& reminders, QWidget* parent = nullptr);
    const QString& taskID() const { return m_task.id; }
    IslandPillButton* snoozeButton() const { return m_snooze; }
    IslandPillButton* doneButton() const { return m_done; }
    /// The line above the title: "Erinnerung · 14:30", with the day
    /// ("Erinnerung · 16.12., 14:30") when it was set for another day than
    /// `today`; "Erinnerung" without a time.
    static QString caption(const QDateTime& at, const QDate& today);

private:
    IslandReminders::Reminder m_task;
    IslandReminders& m_reminders;
    IslandPillButton* m_snooze;
    IslandPillButton* m_done;
    bool m_pressed = false;
};

QUELLIX_EXPORT_END
