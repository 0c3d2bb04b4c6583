#include "features/today/views/today_view.h"

#include "ui/content_style.h"
#include "features/today/today_store.h"
#include "features/today/views/customize_today.h"
#include "features/today/views/events_card.h"
#include "features/today/views/focus_card.h"
#include "features/today/views/insights_chart.h"
#include "features/today/views/note_card.h"
#include "features/today/views/tasks_card.h"
#include "ui/island_theme.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/control_action.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

TodayView::TodayView(TodayStore& store, CalendarService& calendar, bool compact, OpenUrl openUrl, QWidget* parent)
    : QWidget(parent), m_store(store), m_calendar(calendar), m_compact(compact), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("todayView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_row = new QHBoxLayout;
    m_row->setSpacing(8);
    m_row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addLayout(m_row);

    auto* buttons = new QHBoxLayout;
    m_insights = new QPushButton(this);
    m_insights->setObjectName(QStringLiteral("insightsButton"));
    m_customize = new QPushButton(QStringLiteral("Anpassen"), this);
    m_customize->setObjectName(QStringLiteral("customizeButton"));
    buttons->addWidget(m_insights);
    buttons->addStretch(1);
    buttons->addWidget(m_customize);
    column->addLayout(buttons);

    m_chart = new InsightsChart(m_store, this);
    m_chart->setMaximumHeight(0);
    m_chart->hide();
    column->addWidget(m_chart);

    ControlAction::onClick(m_insights, [this] { toggleInsights(); });
    ControlAction::onClick(m_customize, [this] { openCustomizing(); });
    connect(&m_store, &TodayStore::dataChanged, this, &TodayView::rebuildCards);
    if (m_compact)
        ContentStyle::onPaletteChange(this, [this] { refreshButtons(); });
    else
        connect(&ThemeStore::shared(), &ThemeStore::themeChanged, this, &TodayView::refreshButtons);
    rebuildCards();
    refreshButtons();
}

QList<QWidget*> TodayView::cards() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_row->count(); ++i) {
        if (QWidget* w = m_row->itemAt(i)->widget())
            out << w;
    }
    return out;
}

void TodayView::rebuildCards()
{
    QList<TodayData::Card> visible;
    const TodayData& data = m_store.data();
    for (TodayData::Card card : data.cards) {
        if (!data.hiddenCards.contains(card))
            visible << card;
    }
    // Cards hold what is being typed; they are made anew only when the row
    // itself changes.
    if (m_built && visible == m_shown)
        return;
    m_built = true;
    m_shown = visible;
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (TodayData::Card card : std::as_const(visible)) {
        QWidget* view = nullptr;
        switch (card) {
        case TodayData::Card::tasks:
            view = new TasksCard(m_store, this);
            break;
        case TodayData::Card::focus:
            view = new FocusCard(m_store, this);
            break;
        case TodayData::Card::note:
            view = new NoteCard(m_store, this);
            break;
        case TodayData::Card::events:
            view = new EventsCard(m_calendar, m_openUrl, this);
            break;
        }
        m_row->addWidget(view);
    }
}

void TodayView::refreshButtons()
{
    const QColor accent = m_compact ? islandPalette().accentText : ThemeStore::shared().theme().accentText().resolve(palette());
    m_insights->setText(m_showInsights ? QStringLiteral("Rückblick ausblenden") : QStringLiteral("Rückblick: letzte 7 Tage"));
    ContentStyle::textButton(m_insights, accent);
    ContentStyle::textButton(m_customize, accent);
}

void TodayView::toggleInsights()
{
    m_showInsights = !m_showInsights;
    refreshButtons();
    const int target = m_showInsights ? InsightsChart::chartHeight : 0;
    if (m_showInsights)
        m_chart->show();
    QVariantAnimation* animation = Motion::animate(m_chart, "maximumHeight", target, Motion::quick());
    const auto settle = [this] {
        if (!m_showInsights)
            m_chart->hide();
    };
    if (animation)
        connect(animation, &QVariantAnimation::finished, this, settle);
    else
        settle();
}

void TodayView::openCustomizing()
{
    if (m_popover)
        return;
    m_popover = new CustomizeToday(m_store, this);
    m_popover->adjustSize();
    // Below the button row, at the page's trailing edge.
    const QPoint anchor = m_customize->mapToGlobal(QPoint(m_customize->width(), m_customize->height() + 4));
    m_popover->move(anchor.x() - m_popover->width(), anchor.y());
    m_popover->show();
}
