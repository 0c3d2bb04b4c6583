#include "features/today/views/insights_chart.h"

#include "features/today/today_store.h"
#include "ui/island_surface.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <initializer_list>

namespace {
constexpr int kMargin = 8;
constexpr qint64 kSmallestMinutesTop = 10;
constexpr qint64 kSmallestTasksTop = 2;

/// The smallest top at or above `need`, and at least `smallest`, made of two
/// or four steps of one of `steps` times a power of ten: the middle mark is
/// a round number too.
qint64 roundTop(double need, std::initializer_list<qint64> steps, qint64 smallest)
{
    qint64 best = 0;
    for (qint64 power = 1; best == 0 || power * 10 <= best; power *= 10) {
        for (qint64 step : steps) {
            for (qint64 count : {2, 4}) {
                const qint64 top = step * power * count;
                if (double(top) >= need && top >= smallest && (best == 0 || top < best))
                    best = top;
            }
        }
    }
    return best;
}
} // namespace

InsightsChart::InsightsChart(TodayStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("insightsChart"));
    setAccessibleName(QStringLiteral("Fokusminuten und erledigte Aufgaben der letzten 7 Tage"));
    setFixedHeight(chartHeight);
    setMinimumWidth(200);
    connect(&m_store, &TodayStore::dataChanged, this, qOverload<>(&QWidget::update));
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

QList<DayInsight> InsightsChart::rows() const
{
    return Insights::lastSevenDays(m_store.data(), m_store.now(), m_store.timeZone());
}

qint64 InsightsChart::minutesTop(const QList<DayInsight>& rows)
{
    qint64 need = 0;
    for (const DayInsight& row : rows)
        need = std::max(need, row.focusMinutes);
    return roundTop(double(need), {5, 10, 25}, kSmallestMinutesTop);
}

qint64 InsightsChart::tasksTop(const QList<DayInsight>& rows, double roomAbove)
{
    // A point's count is written above it: the point stays that far below
    // the top.
    const double below = 1.0 - std::clamp(roomAbove, 0.0, 0.9);
    double need = 0;
    for (const DayInsight& row : rows)
        need = std::max(need, double(row.done) / below);
    return roundTop(need, {1, 2, 5}, kSmallestTasksTop);
}

/// Where one paint draws: the plot, the weekday labels under it, the
/// legend at the bottom and the value axis on the trailing side.
struct InsightsChart::Drawing {
    IslandPalette palette;
    QFontMetrics metrics;
    int line;
    /// The tops of the minutes' axis (trailing) and the tasks' (leading).
    qint64 top;
    qint64 tasksTop;
    QRectF plot;
    QRectF labels;
    QRectF legend;
    double axisWidth;
    double tasksAxisWidth;
    /// The width of one day.
    double slot;

    /// The height in the plot of a value on the minutes' axis.
    double y(qint64 value) const { return plot.bottom() - plot.height() * double(value) / double(top); }
    /// The height in the plot of a count on the tasks' axis.
    double yTasks(qint64 count) const { return plot.bottom() - plot.height() * double(count) / double(tasksTop); }
};

void InsightsChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFace(painter);
    const QFont font = TypeStyle::islandMicro();
    painter.setFont(font);
    const QList<DayInsight> days = rows();
    const Drawing drawing = layOut(days, QFontMetrics(font));
    paintAxis(painter, drawing);
    const QPolygonF points = paintDays(painter, drawing, days);
    paintDone(painter, drawing, days, points);
    paintLegend(painter, drawing);
}

void InsightsChart::paintFace(QPainter& painter) const
{
    const IslandSurface surface = IslandSurface::current(IslandSurfaceTone::plain);
    const QPainterPath shape = IslandSurface::defaultShape(QRectF(rect()), 12);
    surface.paintFill(painter, shape);
    surface.paintHairline(painter, shape);
}

InsightsChart::Drawing InsightsChart::layOut(const QList<DayInsight>& days, const QFontMetrics& metrics) const
{
    const int line = metrics.height();
    const QRectF inner = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Legend at the bottom, the weekday labels above it, the plot above those.
    const double plotHeight = inner.height() - 2 * line - 4 - line / 2.0;
    const qint64 top = minutesTop(days);
    const qint64 tasks = tasksTop(days, plotHeight > 0 ? (line + 4) / plotHeight : 0.9);

    const QRectF legend(inner.left(), inner.bottom() - line, inner.width(), line);
    const double axisWidth = metrics.horizontalAdvance(QString::number(top)) + 4;
    const double tasksAxisWidth = metrics.horizontalAdvance(QString::number(tasks)) + 4;
    const QRectF plot(inner.left() + tasksAxisWidth, inner.top() + line / 2.0, inner.width() - axisWidth - tasksAxisWidth,
                      plotHeight);
    const QRectF labels(plot.left(), plot.bottom() + 2, plot.width(), line);
    return {islandPalette(), metrics, line, top, tasks, plot, labels, legend, axisWidth, tasksAxisWidth, plot.width() / 7.0};
}

void InsightsChart::paintAxis(QPainter& painter, const Drawing& d) const
{
    // Value axis: 0, the middle and the top, on the trailing side.
    painter.setPen(QPen(withOpacity(d.palette.secondaryText, 0.25), 0.5, Qt::DashLine));
    for (qint64 value : {qint64(0), d.top / 2, d.top})
        painter.drawLine(QPointF(d.plot.left(), d.y(value)), QPointF(d.plot.right(), d.y(value)));
    painter.setPen(d.palette.secondaryText);
    for (qint64 value : {qint64(0), d.top / 2, d.top})
        painter.drawText(QRectF(d.plot.right() + 4, d.y(value) - d.line / 2.0, d.axisWidth, d.line),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(value));
    // The tasks' own axis, in their colour, on the leading side: a count is
    // read as a count, not as minutes. Its marks share the lines above.
    painter.setPen(d.palette.warm);
    for (qint64 count : {qint64(0), d.tasksTop / 2, d.tasksTop})
        painter.drawText(QRectF(d.plot.left() - d.tasksAxisWidth, d.yTasks(count) - d.line / 2.0, d.tasksAxisWidth - 4, d.line),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(count));
}

QPolygonF InsightsChart::paintDays(QPainter& painter, const Drawing& d, const QList<DayInsight>& days) const
{
    const QLocale locale;
    QPolygonF points;
    for (int i = 0; i < days.size(); ++i) {
        const DayInsight& day = days.at(i);
        const double centre = d.plot.left() + d.slot * (i + 0.5);
        const double barHeight = d.plot.height() * double(day.focusMinutes) / double(d.top);
        const double barWidth = std::min(d.slot * 0.55, 22.0);
        if (barHeight > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(d.palette.accent);
            painter.drawRoundedRect(QRectF(centre - barWidth / 2, d.plot.bottom() - barHeight, barWidth, barHeight), 2, 2);
        }
        points << QPointF(centre, d.yTasks(day.done));
        painter.setPen(d.palette.secondaryText);
        const QDate date = day.day.toTimeZone(m_store.timeZone()).date();
        painter.drawText(QRectF(centre - d.slot / 2, d.labels.top(), d.slot, d.line), Qt::AlignCenter,
                         locale.dayName(date.dayOfWeek(), QLocale::NarrowFormat));
    }
    return points;
}

void InsightsChart::paintDone(QPainter& painter, const Drawing& d, const QList<DayInsight>& days,
                              const QPolygonF& points) const
{
    painter.setPen(QPen(d.palette.warm, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points);
    painter.setBrush(d.palette.warm);
    for (const QPointF& point : points)
        painter.drawEllipse(point, 2.5, 2.5);
    // Each day's count is written at its point as well.
    painter.setPen(d.palette.warm);
    for (int i = 0; i < days.size() && i < points.size(); ++i) {
        if (days.at(i).done <= 0)
            continue;
        const QString count = QString::number(days.at(i).done);
        const QPointF at = points.at(i);
        const double above = std::max(d.plot.top() - d.line / 2.0, at.y() - 4 - d.line);
        painter.drawText(QRectF(at.x() - d.slot / 2, above, d.slot, d.line), Qt::AlignCenter, count);
    }
}

void InsightsChart::paintLegend(QPainter& painter, const Drawing& d) const
{
    // Leading.
    double x = d.legend.left();
    // Each series by its mark, since the notch palette's accent and warm
    // colours can be the same: a bar, and a line through a point.
    const auto entry = [&](const QColor& color, bool asLine, const QString& text) {
        const double y = d.legend.center().y();
        if (asLine) {
            painter.setPen(QPen(color, 1.5));
            painter.drawLine(QPointF(x, y), QPointF(x + 10, y));
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(x + 5, y), 2.5, 2.5);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRoundedRect(QRectF(x + 2, y - 4, 6, 8), 1, 1);
        }
        x += 14;
        painter.setPen(d.palette.secondaryText);
        painter.drawText(QRectF(x, d.legend.top(), d.metrics.horizontalAdvance(text) + 1, d.line),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += d.metrics.horizontalAdvance(text) + 12;
    };
    entry(d.palette.accent, false, QStringLiteral("Fokusminuten"));
    entry(d.palette.warm, true, QStringLiteral("Erledigte Aufgaben"));
}
