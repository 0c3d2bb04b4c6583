#pragma once

#include "kit/export.h"

#include "features/today/rules/insights.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class TodayStore;

/// The last seven days: focus minutes as bars, tasks done (× 25) as a line
/// with circles, narrow weekday names under the days, a legend below.
/// Drawn from the store's data at every paint. Main thread only.
class InsightsChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 112;

    explicit InsightsChart(TodayStore& store, QWidget* parent = nullptr);

    /// The rows drawn now.
    QList<DayInsight> rows() const;
    /// The top of the value axis for the rows: a round number at or above
    /// the largest bar or point, at least 25.
    static qint64 axisTop(const QList<DayInsight>& rows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TodayStore& m_store;
};

QUELLIX_EXPORT_END
