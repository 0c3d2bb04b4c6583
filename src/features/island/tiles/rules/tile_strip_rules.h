#pragma once

#include "kit/export.h"

#include <QList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The geometry rules of a scrolling row of tiles, in points. Pure; any
/// thread.
namespace TileStripRules {

/// The row's scroll state after each change of its geometry.
struct ScrollFacts {
    double offset = 0;  ///< horizontal content offset
    double content = 1; ///< width of the whole row
    double frame = 1;   ///< visible width
    friend bool operator==(const ScrollFacts&, const ScrollFacts&) = default;
};

/// The row is wider than its frame by more than a point.
bool overflow(double content, double frame);
bool moreOnLeft(double offset);
bool moreOnRight(double offset, double frame, double content);

/// Whether the row is scrolled to its leading and to its trailing end
/// (within a point); a row that fits is at both.
struct Edges {
    bool leading = true;
    bool trailing = true;
    friend bool operator==(const Edges&, const Edges&) = default;
};
Edges edges(const ScrollFacts& facts);

/// The 2-point scroll line's thumb: its width and its inset from the start.
struct Thumb {
    double width = 0;
    double x = 0;
    friend bool operator==(const Thumb&, const Thumb&) = default;
};
inline constexpr double minThumb = 24;
Thumb thumb(double offset, double content, double frame);

/// One arrow press (direction -1 or +1): the index of the tile to bring to
/// the leading edge, or nothing when the position stays. `current` is the
/// index of the position's tile, -1 when there is no position yet or its
/// tile left the list; `positionSet` tells the two apart.
std::optional<int> page(int direction, int current, bool positionSet, int count);

/// The index of the tile at the leading edge for a content offset, given
/// each tile's leading x; -1 for an empty row.
int tileAt(double offset, const QList<double>& starts);

} // namespace TileStripRules

QUELLIX_EXPORT_END
