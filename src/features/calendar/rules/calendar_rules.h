#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Which loaded appointments count as today's and which one is next, and the
/// order of calendar titles. Pure; any thread; time is a parameter.
namespace CalendarRules {

struct Span {
    QDateTime start;
    QDateTime end;
    bool allDay = false;
};

/// The query window: from the start of today to the later of the start of
/// tomorrow and 24 hours after `now` (so the next event may lie tomorrow).
struct Window {
    QDateTime startOfToday;
    QDateTime startOfTomorrow;
    QDateTime until;
};
Window window(const QDateTime& now);

/// Indices into `spans` ordered by start; equal starts keep their order.
QList<qsizetype> byStart(const QList<Span>& spans);
/// Of `order`, those starting today, plus those that began earlier and run
/// past `now`.
QList<qsizetype> today(const QList<Span>& spans, const QList<qsizetype>& order, const QDateTime& now);
/// Of `order`, the first timed one that ends after `now`.
std::optional<qsizetype> next(const QList<Span>& spans, const QList<qsizetype>& order, const QDateTime& now);

/// Indices of `titles` sorted as the user reads names: case-blind, numbers
/// by value ("Team 9" before "Team 10"); equal titles keep their order.
QList<qsizetype> titleOrder(const QStringList& titles);

/// The text of a source colour ("#rrggbb" or "#rgb"), or none.
std::optional<QString> colorName(const QString& value);

} // namespace CalendarRules

QUELLIX_EXPORT_END
