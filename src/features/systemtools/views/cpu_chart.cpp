#include "features/systemtools/views/cpu_chart.h"

#include <QPainter>
#include <QPainterPath>

CpuChart::CpuChart(QWidget* parent) : QWidget(parent), m_line(palette().highlight().color())
{
    setObjectName(QStringLiteral("cpuChart"));
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("CPU"));
}

void CpuChart::setSamples(const QList<MonitorSample>& samples)
{
    m_samples = samples;
    update();
}

void CpuChart::setLineColor(const QColor& color)
{
    m_line = color;
    update();
}

QList<QPointF> CpuChart::points() const
{
    QList<QPointF> out;
    if (m_samples.isEmpty())
        return out;
    const QDateTime first = m_samples.constFirst().date;
    const double span = std::max<qint64>(1, first.msecsTo(m_samples.constLast().date));
    for (const MonitorSample& s : m_samples) {
        if (s.cpu)
            out << QPointF(double(first.msecsTo(s.date)) / span, std::clamp(*s.cpu * 100, 0.0, 100.0));
    }
    return out;
}

void CpuChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = painter.fontMetrics();
    const int axis = fm.horizontalAdvance(QStringLiteral("100")) + 6;
    const QRectF plot(axis, fm.height() / 2.0, width() - axis - 2, height() - fm.height());
    QColor grid = palette().text().color();
    grid.setAlphaF(0.15f);
    painter.setPen(QPen(grid, 1));
    for (int percent : {0, 25, 50, 75, 100}) {
        const double y = plot.bottom() - plot.height() * percent / 100.0;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(palette().placeholderText().color());
        painter.drawText(QRectF(0, y - fm.height() / 2.0, axis - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(percent));
        painter.setPen(QPen(grid, 1));
    }
    // One line per run of samples that carry a value.
    QPainterPath path;
    bool open = false;
    const QDateTime first = m_samples.isEmpty() ? QDateTime() : m_samples.constFirst().date;
    const double span = m_samples.isEmpty() ? 1 : std::max<qint64>(1, first.msecsTo(m_samples.constLast().date));
    for (const MonitorSample& s : m_samples) {
        if (!s.cpu) {
            open = false;
            continue;
        }
        const QPointF p(plot.left() + plot.width() * double(first.msecsTo(s.date)) / span,
                        plot.bottom() - plot.height() * std::clamp(*s.cpu, 0.0, 1.0));
        if (open)
            path.lineTo(p);
        else
            path.moveTo(p);
        open = true;
    }
    painter.setPen(QPen(m_line, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
