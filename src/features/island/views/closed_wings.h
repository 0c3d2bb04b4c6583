#pragma once

#include "features/island/island_feeds.h"

#include <QWidget>

class AgentStore;
class IslandModel;
class QTimer;

/// The closed island around the notch: small status wings left and right,
/// the progress line of a running countdown under the notch, or a slightly
/// larger transparent area while the pointer is near. Drawn in the notch
/// palette; redrawn every second while a countdown can be seen, every 30 s
/// otherwise, and at once on every observed change. Main thread only.
class ClosedWings final : public QWidget {
    Q_OBJECT
public:
    ClosedWings(AgentStore& agent, IslandModel& model, const IslandFeeds& feeds,
                std::function<IslandWingFlags()> flags, QWidget* parent = nullptr);

    /// The state the next paint draws, at `now`.
    WingRules::State state() const;
    WingRules::Layout layoutNow() const;
    /// The identity of what is shown (content changes animate on it).
    QString wingKey() const;
    /// Width of each wing column.
    double halfWidth() const;
    /// The clock (tests).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    QSize sizeHint() const override;

public Q_SLOTS:
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLeft(QPainter& p, const QRectF& box, const WingRules::State& s);
    void paintRight(QPainter& p, const QRectF& box, const WingRules::State& s);
    void paintProgress(QPainter& p, const QRectF& box);

    QSize m_lastHint;
    AgentStore& m_agent;
    IslandModel& m_model;
    const IslandFeeds& m_feeds;
    std::function<IslandWingFlags()> m_flags;
    QTimer* m_tick;
};
