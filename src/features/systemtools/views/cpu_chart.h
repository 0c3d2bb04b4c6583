#pragma once

#include "kit/export.h"

#include "features/systemtools/rules/monitor_alerts.h"

#include <QColor>
#include <QList>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// The processor load of the kept samples as a line, oldest left, on a
/// fixed 0…100 % scale with a light grid; samples without a value leave a
/// gap. Main thread only.
class CpuChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 120;

    explicit CpuChart(QWidget* parent = nullptr);
    void setSamples(const QList<MonitorSample>& samples);
    void setLineColor(const QColor& color);
    /// The points drawn (x from 0 to 1 over the time span, y in percent).
    QList<QPointF> points() const;

    QSize sizeHint() const override { return {360, chartHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<MonitorSample> m_samples;
    QColor m_line;
};

QUELLIX_EXPORT_END
