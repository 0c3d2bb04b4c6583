#include "features/today/views/focus_card.h"

#include "ui/content_style.h"
#include "features/today/today_store.h"
#include "kit/clock_format.h"
#include "ui/island_bar.h"
#include "ui/island_icon_button.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"
#include "ui/control_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using ContentStyle::Role;

FocusCard::FocusCard(TodayStore& store, QWidget* parent) : TodayCard(TodayData::Card::focus, parent), m_store(store)
{
    m_countdown = ContentStyle::text(QString(), TypeStyle::islandTimer(), Role::primary, this);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    content()->addWidget(m_countdown);
    m_bar = new IslandBar(this);
    content()->addWidget(m_bar);
    content()->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    m_minus = new IslandIconButton(QStringLiteral("minus"), QStringLiteral("5 Minuten weniger"), 24, false, this);
    m_play = new IslandIconButton(QStringLiteral("play.fill"), QStringLiteral("Fokus starten"), 30, true, this);
    m_plus = new IslandIconButton(QStringLiteral("plus"), QStringLiteral("5 Minuten mehr"), 24, false, this);
    m_stop = new IslandIconButton(QStringLiteral("stop.fill"), QStringLiteral("Fokus beenden"), 24, false, this);
    for (auto* button : {m_minus, m_play, m_plus, m_stop})
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    content()->addLayout(buttons);

    ControlAction::onClick(m_minus, [this] { m_store.adjustFocus(-5); });
    ControlAction::onClick(m_plus, [this] { m_store.adjustFocus(5); });
    ControlAction::onClick(m_play, [this] {
        // Decided anew at the press, not by what the button showed.
        if (m_store.focusRunning())
            m_store.pauseFocus();
        else
            m_store.startFocus();
    });
    ControlAction::onClick(m_stop, [this] { m_store.stopFocus(); });

    m_redraw = new QTimer(this);
    m_redraw->setInterval(1000);
    connect(m_redraw, &QTimer::timeout, this, &FocusCard::refresh);
    connect(&m_store, &TodayStore::focusChanged, this, &FocusCard::refresh);
    ContentStyle::onPaletteChange(this, [this] {
        ContentStyle::tint(m_countdown, Role::primary);
        refresh();
    });
    refresh();
}

QString FocusCard::countdownText() const { return Clock::format(m_store.focusRemaining(m_store.now())); }

double FocusCard::progress() const
{
    const double length = m_store.focusLength();
    return length > 0 ? 1 - m_store.focusRemaining(m_store.now()) / length : 0;
}

void FocusCard::refresh()
{
    m_countdown->setText(countdownText());
    m_bar->setTint(islandPalette().accent);
    m_bar->setValue(progress());
    const bool running = m_store.focusRunning();
    m_play->setSymbol(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setLabel(running ? QStringLiteral("Pause") : QStringLiteral("Fokus starten"));
    m_stop->setVisible(m_store.focusActive());
}

void FocusCard::showEvent(QShowEvent* event)
{
    TodayCard::showEvent(event);
    refresh();
    m_redraw->start();
}

void FocusCard::hideEvent(QHideEvent* event)
{
    m_redraw->stop();
    TodayCard::hideEvent(event);
}
