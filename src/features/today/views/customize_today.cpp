#include "features/today/views/customize_today.h"

#include "features/today/today_store.h"
#include "features/today/views/minutes_stepper.h"
#include "ui/control_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

CustomizeToday::CustomizeToday(TodayStore& store, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_store(store)
{
    setObjectName(QStringLiteral("customizeToday"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(popoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* heading = new QLabel(QStringLiteral("Heute anpassen"), this);
    QFont headline = heading->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    heading->setFont(headline);
    column->addWidget(heading);

    const TodayData& data = m_store.data();
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("cardList"));
    m_list->setFixedHeight(152);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    for (TodayData::Card card : data.cards) {
        auto* item = new QListWidgetItem(card.title(), m_list);
        item->setData(Qt::UserRole, card.rawValue());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
        item->setCheckState(data.hiddenCards.contains(card) ? Qt::Unchecked : Qt::Checked);
    }
    column->addWidget(m_list);

    m_stepper = new MinutesStepper(int(data.focusMinutes), this);
    column->addWidget(m_stepper);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_save = new QPushButton(QStringLiteral("Sichern"), this);
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    ControlAction::onClick(m_cancel, [this] { close(); });
    ControlAction::onClick(m_save, [this] { save(); });
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &CustomizeToday::save);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

QList<TodayData::Card> CustomizeToday::cards() const
{
    QList<TodayData::Card> out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (const auto card = TodayData::Card::fromRawValue(m_list->item(i)->data(Qt::UserRole).toString()))
            out << *card;
    }
    return out;
}

TodayData::CardSet CustomizeToday::hidden() const
{
    TodayData::CardSet out;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (item->checkState() != Qt::Checked) {
            if (const auto card = TodayData::Card::fromRawValue(item->data(Qt::UserRole).toString()))
                out.insert(*card);
        }
    }
    return out;
}

int CustomizeToday::minutes() const { return m_stepper->value(); }

void CustomizeToday::save()
{
    m_store.setCards(cards(), hidden());
    m_store.setFocusMinutes(minutes());
    close();
}

void CustomizeToday::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}
