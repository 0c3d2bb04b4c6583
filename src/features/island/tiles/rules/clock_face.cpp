#include "features/island/tiles/rules/clock_face.h"

#include <numbers>

namespace ClockFace {

QList<int> monthCells(const QDate& date, Qt::DayOfWeek firstDay)
{
    if (!date.isValid())
        return {};
    const QDate first(date.year(), date.month(), 1);
    const int lead = (first.dayOfWeek() - int(firstDay) + 7) % 7;
    QList<int> cells(lead, 0);
    for (int day = 1; day <= date.daysInMonth(); ++day)
        cells.append(day);
    return cells;
}

Hands hands(const QTime& time)
{
    const double s = time.second(), m = time.minute(), h = time.hour() % 12;
    const double turn = 2 * std::numbers::pi;
    return {((s / 60 + m) / 60 + h) / 12 * turn, (s / 60 + m) / 60 * turn, s / 60 * turn};
}

} // namespace ClockFace
