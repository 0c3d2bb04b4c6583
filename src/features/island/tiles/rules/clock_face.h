#pragma once

#include "kit/export.h"

#include <QDate>
#include <QList>
#include <QTime>

QUELLIX_EXPORT_BEGIN

/// The clock tile's month and watch face. Pure; any thread.
namespace ClockFace {

/// The cells of a month's grid: 0 for each empty cell before the 1st (weeks
/// begin on `firstDay`), then 1 … the month's last day.
QList<int> monthCells(const QDate& date, Qt::DayOfWeek firstDay);

/// Hand angles in radians, clockwise from twelve; hour and minute move
/// continuously, the second hand jumps.
struct Hands {
    double hour = 0;
    double minute = 0;
    double second = 0;
};
Hands hands(const QTime& time);

} // namespace ClockFace

QUELLIX_EXPORT_END
