#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The list-reordering rule of the tile order. Pure; any thread.
namespace Arrange {

/// The item takes the target's place: towards the end it lands right after
/// the target, towards the start right before it; elements between shift by
/// one. An item equal to the target, or either one missing, leaves the list
/// as it is.
template<typename T>
QList<T> move(const T& item, const T& target, const QList<T>& list)
{
    if (item == target)
        return list;
    const qsizetype from = list.indexOf(item);
    const qsizetype to = list.indexOf(target);
    if (from < 0 || to < 0)
        return list;
    QList<T> copy = list;
    copy.removeAt(from);
    copy.insert(to, item);
    return copy;
}

} // namespace Arrange

/// The rules behind the arrange overlay and the context menu of a tile.
/// `shown` is the strip's list of visible tiles; `order` the full order.
namespace TileArrangeRules {

template<typename T>
bool canStepLeft(const T& tile, const QList<T>& shown)
{
    return shown.indexOf(tile) > 0;
}

template<typename T>
bool canStepRight(const T& tile, const QList<T>& shown)
{
    const qsizetype index = std::max<qsizetype>(shown.indexOf(tile), 0);
    return index < shown.size() - 1;
}

/// The full order after moving the tile past its visible neighbour, or
/// nothing when there is no such neighbour.
template<typename T>
std::optional<QList<T>> step(const T& tile, const QList<T>& shown, const QList<T>& order, int delta)
{
    const qsizetype index = shown.indexOf(tile);
    if (index < 0)
        return std::nullopt;
    const qsizetype neighbour = index + delta;
    if (neighbour < 0 || neighbour >= shown.size())
        return std::nullopt;
    return Arrange::move(tile, shown.at(neighbour), order);
}

/// The full order after dropping text on `target`, or nothing when the drop
/// is refused: not arranging, nothing dropped, or the first item names no
/// tile. Only the first dropped item counts.
template<typename T>
std::optional<QList<T>> drop(bool arranging, const QStringList& items, const T& target, const QList<T>& order,
                             const std::function<std::optional<T>(const QString&)>& parse)
{
    if (!arranging || items.isEmpty())
        return std::nullopt;
    const std::optional<T> dropped = parse(items.first());
    if (!dropped)
        return std::nullopt;
    return Arrange::move(*dropped, target, order);
}

QString widthLabel(bool wide);
QString widthSymbol(bool wide);
QString arrangeTitle(bool arranging);

} // namespace TileArrangeRules

QUELLIX_EXPORT_END
