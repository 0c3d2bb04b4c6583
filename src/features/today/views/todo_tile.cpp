#include "features/today/views/todo_tile.h"

#include "features/island/tiles/tile_buttons.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "features/today/today_store.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TodoTile::TodoTile(TodayStore& today, QWidget* parent)
    : QWidget(parent), m_today(today)
{
    setObjectName(QStringLiteral("todoTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->addWidget(new CardHeader(QStringLiteral("Aufgaben"), QStringLiteral("checklist"), content));
    header->addStretch(1);
    m_count = ContentStyle::text(QString(), TypeStyle::islandLabel(), ContentStyle::Role::tertiary, content);
    m_count->setObjectName(QStringLiteral("openCount"));
    header->addWidget(m_count);
    column->addLayout(header);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    column->addLayout(m_rows);
    column->addStretch(1);
    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("newTask"));
    m_field->setPlaceholderText(QStringLiteral("Neue Aufgabe"));
    m_field->setAccessibleName(QStringLiteral("Neue Aufgabe"));
    m_field->setFrame(false);
    ContentStyle::field(m_field);
    column->addWidget(m_field);
    m_notSaved = ContentStyle::text(QString(), TypeStyle::islandCaption(), ContentStyle::Role::warm, content);
    m_notSaved->setObjectName(QStringLiteral("notSaved"));
    m_notSaved->setWordWrap(true);
    m_notSaved->hide();
    column->addWidget(m_notSaved);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const TodayStore::TaskAdd add = m_today.addTask(m_field->text());
        // The title stays in the field until it is on the list and saved.
        if (add.task && !add.saved.kept()) {
            m_notSaved->setText(QStringLiteral("Nicht gespeichert: ") + add.saved.reason);
            m_notSaved->show();
            return;
        }
        m_notSaved->hide();
        m_field->clear();
    });
    connect(m_field, &QLineEdit::textEdited, m_notSaved, &QWidget::hide);
    connect(&m_today, &TodayStore::dataChanged, this, &TodoTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void TodoTile::refresh()
{
    TileCard::clear(m_rows);
    const QList<TaskItem> open = m_today.openTasks();
    m_count->setText(QString::number(open.size()));
    for (const TaskItem& task : open.mid(0, shown)) {
        auto* row = new TileTextButton(task.title, QStringLiteral("circle"), TileTextButton::Look::row);
        row->setObjectName(QStringLiteral("task:") + task.id.toString(QUuid::WithoutBraces));
        ControlAction::onClick(row, [this, task] { m_today.toggle(task); });
        m_rows->addWidget(row);
    }
}
