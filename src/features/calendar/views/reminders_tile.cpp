#include "features/calendar/views/reminders_tile.h"

#include "features/calendar/reminders_service.h"
#include "features/island/tiles/tile_buttons.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/type_style.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using Role = ContentStyle::Role;

/// A page of one or two lines at the card's foot.
QWidget* notice(const QString& first, const QFont& firstFont, Role firstRole, const QString& second, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    QLabel* line = ContentStyle::text(first, firstFont, firstRole, page);
    line->setWordWrap(true);
    column->addWidget(line);
    if (!second.isEmpty())
        column->addWidget(ContentStyle::text(second, TypeStyle::islandCaption(), Role::tertiary, page));
    return page;
}

} // namespace

RemindersTile::RemindersTile(RemindersService& reminders, std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent), m_reminders(reminders), m_now(std::move(now))
{
    setObjectName(QStringLiteral("remindersTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Erinnerungen"), QStringLiteral("checklist"), content));
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);
    // The desktop asks no permission: without a task list there is only the hint.
    m_pages->addWidget(notice(QStringLiteral("Keine Aufgabenliste gefunden. Richte Evolution oder Online-Konten ein."),
                              TypeStyle::islandCaption(), Role::secondary, {}, content));
    m_pages->addWidget(notice(QStringLiteral("Nichts fällig"), TypeStyle::islandBody(), Role::secondary,
                              QStringLiteral("Erledigtes verschwindet hier."), content));
    m_list = new QWidget(content);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    list->addLayout(m_rows);
    list->addStretch(1);
    m_footer = ContentStyle::text(QString(), TypeStyle::islandMicroNumber(), Role::tertiary, m_list);
    m_footer->setObjectName(QStringLiteral("footer"));
    list->addWidget(m_footer);
    m_pages->addWidget(m_list);

    connect(&m_reminders, &RemindersService::changed, this, &RemindersTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void RemindersTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_reminders.shown();
}

void RemindersTile::refresh()
{
    const QList<RemindersService::Item>& items = m_reminders.items();
    if (!m_reminders.hasAccess()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    if (items.isEmpty()) {
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentWidget(m_list);
    TileCard::clear(m_rows);
    const QDateTime now = m_now();
    for (const RemindersService::Item& item : items.mid(0, shown)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* tick = new TileTextButton(item.title, QStringLiteral("circle"), TileTextButton::Look::row);
        tick->setObjectName(QStringLiteral("reminder:") + item.id.section(u'\n', 1));
        tick->setAccessibleName(item.title + QStringLiteral(" erledigen"));
        ControlAction::onClick(tick, [this, item] { m_reminders.complete(item); });
        row->addWidget(tick, 1);
        const QString due = RemindersService::dueText(item.due, now);
        QLabel* label = ContentStyle::text(due, TypeStyle::islandMicroNumber(),
                                           due == QLatin1String("überfällig") ? Role::warm : Role::tertiary);
        label->setObjectName(QStringLiteral("due"));
        row->addWidget(label);
        m_rows->addLayout(row);
    }
    QString footer;
    if (items.size() > shown)
        footer = QStringLiteral("+%1 weitere in Erinnerungen").arg(items.size() - shown);
    else if (m_reminders.failed())
        footer = QStringLiteral("Konnte nicht sichern");
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
    ContentStyle::tint(m_footer, items.size() > shown ? Role::tertiary : Role::warm);
}
