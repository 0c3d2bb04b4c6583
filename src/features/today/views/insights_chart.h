#pragma once

#include "kit/export.h"

#include "features/today/rules/insights.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QFontMetrics;
class QPainter;
class QPolygonF;
class TodayStore;

/// The last seven days: focus minutes as bars on the trailing axis, tasks
/// done as a line with circles on an axis of their own on the leading side
/// (one task sits at 1, not at 25 minutes), narrow weekday names under the
/// days, a legend below.
/// Drawn from the store's data at every paint. Main thread only.
class InsightsChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 112;

    explicit InsightsChart(TodayStore& store, QWidget* parent = nullptr);

    /// The rows drawn now.
    QList<DayInsight> rows() const;
    /// The top of the minutes' axis for the rows: the smallest round number
    /// (two or four steps of 5, 10 or 25 times a power of ten, at least 10)
    /// at or above the largest bar.
    static qint64 minutesTop(const QList<DayInsight>& rows);
    /// The top of the tasks' axis: the smallest round count (two or four
    /// steps of 1, 2 or 5 times a power of ten, at least 2) with every
    /// day's point at least `roomAbove` (a share of the axis) below it,
    /// where its count is written.
    static qint64 tasksTop(const QList<DayInsight>& rows, double roomAbove);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drawing;
    /// The card under the chart.
    void paintFace(QPainter& painter) const;
    Drawing layOut(const QList<DayInsight>& days, const QFontMetrics& metrics) const;
    void paintAxis(QPainter& painter, const Drawing& d) const;
    /// Each day's bar and weekday; returns the points of the tasks-done line.
    QPolygonF paintDays(QPainter& painter, const Drawing& d, const QList<DayInsight>& days) const;
    void paintDone(QPainter& painter, const Drawing& d, const QList<DayInsight>& days, const QPolygonF& points) const;
    void paintLegend(QPainter& painter, const Drawing& d) const;

    TodayStore& m_store;
};

QUELLIX_EXPORT_END
