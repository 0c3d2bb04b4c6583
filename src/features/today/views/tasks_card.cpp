#include "features/today/views/tasks_card.h"

#include "ui/content_style.h"
#include "features/today/today_store.h"
#include "kit/plain_text.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"
#include "ui/control_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using ContentStyle::Role;

TasksCard::TasksCard(TodayStore& store, QWidget* parent) : TodayCard(TodayData::Card::tasks, parent), m_store(store)
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ContentStyle::scrollArea(scroll);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("taskList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    scroll->setWidget(m_list);
    content()->addWidget(scroll, 1);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("newTask"));
    m_field->setPlaceholderText(QStringLiteral("Aufgabe hinzufügen"));
    m_field->setAccessibleName(QStringLiteral("Aufgabe hinzufügen"));
    m_field->setFrame(false);
    // The card is 128 points inside: the placeholder is read whole in the
    // titles' font, 4 points in.
    ContentStyle::field(m_field, TypeStyle::islandCaption(), 4);
    content()->addWidget(m_field);
    m_notSaved = ContentStyle::text(QString(), TypeStyle::islandCaption(), ContentStyle::Role::warm, this);
    m_notSaved->setObjectName(QStringLiteral("notSaved"));
    m_notSaved->setWordWrap(true);
    m_notSaved->hide();
    content()->addWidget(m_notSaved);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const TodayStore::TaskAdd add = m_store.addTask(m_field->text());
        // The title stays in the field until it is on the list and saved; a
        // blank one is emptied.
        if (add.task && !add.saved.kept()) {
            m_notSaved->setText(QStringLiteral("Nicht gespeichert: ") + add.saved.reason);
            m_notSaved->show();
            return;
        }
        m_notSaved->hide();
        m_field->clear();
    });
    connect(m_field, &QLineEdit::textEdited, m_notSaved, &QWidget::hide);

    // The note's keystrokes change the document too; the list is rebuilt
    // only when what it shows changed.
    connect(&m_store, &TodayStore::dataChanged, this, [this] { rebuild(false); });
    ContentStyle::onPaletteChange(this, [this] { rebuild(true); });
    rebuild(true);
}

QList<QWidget*> TasksCard::rows() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* w = m_rows->itemAt(i)->widget())
            out << w;
    }
    return out;
}

QMenu* TasksCard::reminderMenu(QWidget* row)
{
    auto* bell = row->findChild<QToolButton*>(QStringLiteral("bell"));
    return bell ? bell->menu() : nullptr;
}

QString TasksCard::reminderHelp(const TaskItem& task, const QTimeZone& zone)
{
    if (!task.remindAt)
        return QStringLiteral("Erinnern");
    const QDateTime local = task.remindAt->toTimeZone(zone);
    const QLocale locale;
    return QStringLiteral("Erinnerung ") + locale.dayName(local.date().dayOfWeek(), QLocale::ShortFormat)
        + QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
}

void TasksCard::rebuild(bool force)
{
    const QList<TaskItem> tasks = m_store.openTasks() + m_store.doneToday();
    if (!force && m_shown && *m_shown == tasks)
        return;
    m_shown = tasks;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (tasks.isEmpty()) {
        auto* hint = ContentStyle::text(QStringLiteral("Noch nichts. Schreib unten die erste."), TypeStyle::islandCaption(),
                                        Role::secondary, m_list);
        hint->setObjectName(QStringLiteral("emptyHint"));
        hint->setWordWrap(true);
        m_rows->addWidget(hint);
        m_rows->addStretch(1);
        return;
    }
    for (const TaskItem& task : tasks)
        m_rows->addWidget(row(task));
    // The rows keep the height their titles need, from the top; a layout
    // aligned to the top would give them one line's height each.
    m_rows->addStretch(1);
}

QWidget* TasksCard::row(const TaskItem& task)
{
    auto* row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("task"));
    row->setProperty("taskID", task.id.toString(QUuid::WithoutBraces));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // The done button with the reminder bell below it, left of the title:
    // the narrow card leaves the title its width, so that a long German
    // word ("Steuererklärung") stays whole on its line.
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    line->addLayout(buttons);

    const bool done = task.isDone();
    auto* check = ContentStyle::symbolButton(done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                           Symbols::Ink::island(done ? &IslandPalette::accentText : &IslandPalette::secondaryText),
                                           done ? QStringLiteral("Als offen markieren") : QStringLiteral("Erledigt"), 14, row);
    check->setObjectName(QStringLiteral("doneButton"));
    const TaskItem copy = task;
    ControlAction::onClick(check, [this, copy] { m_store.toggle(copy); });
    buttons->addWidget(check, 0, Qt::AlignHCenter);

    // The whole title, on as many lines as it needs, broken between words:
    // the list scrolls. (Past twelve lines it ends in "…", whole in its
    // tooltip.)
    QFont font = TypeStyle::islandCaption();
    font.setStrikeOut(done);
    QLabel* title = ContentStyle::elided(PlainText::visible(task.title), font, done ? Role::tertiary : Role::primary, 12, row);
    title->setObjectName(QStringLiteral("title"));
    title->setAccessibleName(task.title);
    line->addWidget(title, 1);

    if (done) {
        buttons->addStretch(1);
        return row;
    }
    const bool reminding = task.remindAt.has_value();
    auto* bell = ContentStyle::symbolButton(reminding ? QStringLiteral("bell.fill") : QStringLiteral("bell"),
                                          Symbols::Ink::island(reminding ? &IslandPalette::warm : &IslandPalette::tertiaryText), reminderHelp(task, m_store.timeZone()), 12, row);
    bell->setObjectName(QStringLiteral("bell"));
    bell->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(bell);
    QList<std::pair<QAction*, ReminderPreset>> presets;
    for (ReminderPreset preset : ReminderPreset::allCases())
        presets.append({menu->addAction(preset.title(), this, [this, copy, preset] { m_store.remind(copy, preset); }),
                        preset});
    // The menu may open long after the row was made: it offers what holds then.
    const auto offer = [this, presets] {
        for (const auto& [action, preset] : presets)
            action->setVisible(preset.offeredAt(m_store.now(), m_store.timeZone()));
    };
    offer();
    connect(menu, &QMenu::aboutToShow, menu, offer);
    if (reminding)
        menu->addAction(QStringLiteral("Erinnerung entfernen"), this, [this, copy] { m_store.remind(copy, std::nullopt); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Löschen"), this, [this, copy] { m_store.remove(copy); });
    remove->setObjectName(QStringLiteral("delete"));
    bell->setMenu(menu);
    buttons->addWidget(bell, 0, Qt::AlignHCenter);
    buttons->addStretch(1);
    return row;
}
