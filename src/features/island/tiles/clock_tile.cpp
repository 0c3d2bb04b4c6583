#include "features/island/tiles/clock_tile.h"

#include "core/prefs.h"
#include "features/island/tiles/rules/clock_face.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

AnalogWatch::AnalogWatch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("watch"));
    setFixedSize(52, 52);
}

void AnalogWatch::setTime(const QTime& time)
{
    m_time = time;
    update();
}

void AnalogWatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = width() / 2.0, cy = height() / 2.0, r = std::min(width(), height()) / 2.0;
    p.setPen(QPen(islandPalette().separator, 1));
    p.drawEllipse(QRectF(cx - r + 1, cy - r + 1, 2 * (r - 1), 2 * (r - 1)));
    const ClockFace::Hands hands = ClockFace::hands(m_time);
    auto hand = [&](double angle, double length, double lineWidth) {
        p.setPen(QPen(islandPalette().primaryText, lineWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx, cy), QPointF(cx + length * r * std::sin(angle), cy - length * r * std::cos(angle)));
    };
    hand(hands.hour, 0.5, 2);
    hand(hands.minute, 0.72, 1.5);
    hand(hands.second, 0.82, 0.6);
}

MonthGrid::MonthGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("month"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MonthGrid::setDate(const QDate& date)
{
    if (date == m_date)
        return;
    m_date = date;
    m_cells = ClockFace::monthCells(date, QLocale().firstDayOfWeek());
    updateGeometry();
    update();
}

QSize MonthGrid::sizeHint() const
{
    const int rows = int((m_cells.size() + 6) / 7);
    return {7 * cellWidth + 6 * gap, rows * cellHeight};
}

void MonthGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const IslandPalette palette = islandPalette();
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const int day = m_cells.at(i);
        if (day == 0)
            continue;
        const QRectF cell(double(i % 7) * (cellWidth + gap), double(i / 7) * cellHeight, cellWidth, cellHeight);
        const bool today = day == m_date.day();
        QFont font = TypeStyle::islandMicroNumber();
        if (today) {
            font.setBold(true);
            p.setPen(Qt::NoPen);
            p.setBrush(palette.accent);
            p.drawRoundedRect(cell, cellHeight / 2.0, cellHeight / 2.0);
        }
        p.setFont(font);
        p.setPen(today ? palette.onAccent : palette.secondaryText);
        p.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
}

ClockTile::ClockTile(Prefs& prefs, Now now, QWidget* parent) : QWidget(parent), m_prefs(prefs), m_now(std::move(now))
{
    setObjectName(QStringLiteral("clockTile"));
    QVBoxLayout* column = TileCard::make(this, width, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_watch = new AnalogWatch;
    row->addWidget(m_watch, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_time = ContentStyle::text(QString(), TypeStyle::islandTimer(), ContentStyle::Role::primary);
    m_time->setObjectName(QStringLiteral("time"));
    m_month = new MonthGrid;
    texts->addWidget(m_time);
    texts->addWidget(m_month);
    texts->addStretch(1);
    row->addLayout(texts);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ClockTile::tick);
    connect(&m_prefs, &Prefs::clockAnalogChanged, this, &ClockTile::tick);
    ContentStyle::onPaletteChange(this, [this] { tick(); });
    tick();
}

void ClockTile::tick()
{
    const QDateTime now = m_now().toLocalTime();
    m_watch->setVisible(m_prefs.clockAnalog());
    m_watch->setTime(now.time());
    m_time->setText(QLocale().toString(now.time(), QLocale::ShortFormat));
    m_month->setDate(now.date());
    m_month->update();
}

void ClockTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
    tick();
}

void ClockTile::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
