#include "features/today/views/timer_tile.h"

#include "features/island/tiles/tile_card.h"
#include "kit/count_text.h"
#include "ui/content_style.h"
#include "features/today/quick_timer.h"
#include "kit/clock_format.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/type_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TimerTile::TimerTile(QuickTimer& timer, Now now, QWidget* parent)
    : QWidget(parent), m_timer(timer), m_now(std::move(now))
{
    setObjectName(QStringLiteral("timerTile"));
    QVBoxLayout* column = TileCard::make(this, width, 8);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Timer"), QStringLiteral("timer"), content));

    m_presets = new QWidget(content);
    auto* grid = new QGridLayout(m_presets);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    const int presets[2][2] = {{1, 5}, {10, 25}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            const int minutes = presets[r][c];
            auto* b = new IslandPillButton(QString::number(minutes) + QChar(0x2032), IslandPillButton::Kind::secondary,
                                           m_presets);
            b->setObjectName(QStringLiteral("preset:%1").arg(minutes));
            b->setAccessibleName(CountText::of(minutes, QStringLiteral("Minute"), QStringLiteral("Minuten")));
            ControlAction::onClick(b, [this, minutes] { m_timer.start(minutes); });
            grid->addWidget(b, r, c, Qt::AlignLeft);
        }
    }
    column->addWidget(m_presets);

    m_running = new QWidget(content);
    auto* running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(8);
    m_left = ContentStyle::text(QString(), TypeStyle::islandNumber(), ContentStyle::Role::primary, m_running);
    m_left->setObjectName(QStringLiteral("timeLeft"));
    running->addWidget(m_left);
    running->addStretch(1);
    auto* stop = new IslandPillButton(QStringLiteral("Stoppen"), IslandPillButton::Kind::danger, m_running);
    stop->setObjectName(QStringLiteral("stopTimer"));
    ControlAction::onClick(stop, [this] { m_timer.cancel(); });
    running->addWidget(stop, 0, Qt::AlignLeft);
    column->addWidget(m_running, 1);
    column->addStretch(0);

    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &TimerTile::refresh);
    connect(&m_timer, &QuickTimer::endChanged, this, &TimerTile::refresh);
    refresh();
}

QString TimerTile::left() const { return m_left->text(); }

void TimerTile::refresh()
{
    const bool running = m_timer.running();
    m_presets->setVisible(!running);
    m_running->setVisible(running);
    if (running) {
        m_left->setText(Clock::format(m_timer.remaining(m_now())));
        if (!m_tick->isActive())
            m_tick->start();
    } else {
        m_tick->stop();
    }
}
