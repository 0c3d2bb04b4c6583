#include "features/island/views/reminder_card.h"

#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

using ContentStyle::Role;

ReminderCard::ReminderCard(IslandReminders::Reminder task, IslandReminders& reminders, QWidget* parent)
    : SurfaceFrame(IslandSurfaceTone::warm, parent), m_task(std::move(task)), m_reminders(reminders)
{
    setObjectName(QStringLiteral("reminderCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(ContentStyle::symbol(QStringLiteral("bell.fill"), 18, Role::warm, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* when = ContentStyle::text(caption(m_task.at, QDate::currentDate()), TypeStyle::islandCaption(), Role::secondary, this);
    when->setObjectName(QStringLiteral("reminderTime"));
    texts->addWidget(when);
    auto* title = ContentStyle::elided(PlainText::visible(m_task.title), TypeStyle::islandTitle(), Role::primary, 2, this);
    title->setObjectName(QStringLiteral("taskTitle"));
    texts->addWidget(title);
    row->addLayout(texts, 1);
    m_snooze = new IslandPillButton(QStringLiteral("+10 Min."), IslandPillButton::Kind::secondary, this);
    m_done = new IslandPillButton(QStringLiteral("Erledigt"), IslandPillButton::Kind::primary, this);
    row->addWidget(m_snooze);
    row->addWidget(m_done);
    // One answer per card: a second press before the card goes would snooze
    // a task that was just marked done.
    ControlAction::onClick(m_snooze, [this] {
        if (!std::exchange(m_pressed, true))
            m_reminders.snooze(m_task.id);
    });
    ControlAction::onClick(m_done, [this] {
        if (!std::exchange(m_pressed, true))
            m_reminders.done(m_task.id);
    });
}

QString ReminderCard::caption(const QDateTime& at, const QDate& today)
{
    const QString title = QStringLiteral("Erinnerung");
    if (!at.isValid())
        return title;
    const QDateTime local = at.toLocalTime();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (local.date() == today)
        return title + QStringLiteral(" · ") + time;
    return title + QStringLiteral(" · ") + local.toString(QStringLiteral("d.M.")) + QStringLiteral(", ") + time;
}
