#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

#include <QList>
#include <QRect>
#include <QRectF>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The geometry of the window tools: the frames of a horizontal window row and
/// its scrolling, the fixed snap positions, a grid and a main-and-stack
/// arrangement. Rectangles are in desktop pixels, origin top left, y
/// downwards; "area" is the usable part of one screen. Pure; any thread.
namespace LinaraMath {

/// A window's width in the row as a share of the area.
enum class Width { half, twoThirds, full, third };
double fraction(Width width);
/// half → two thirds → full → third → half.
Width next(Width width);

/// A fixed position inside an area.
enum class Snap { left, right, leftTwoThirds, rightTwoThirds, leftThird, rightThird, full, center };

/// The row: side by side from the area's left edge, shifted left by `offset`.
/// Missing widths count as half; each width is rounded on its own.
QList<QRectF> row(int count, const QList<Width>& widths, const QRectF& area, double gap, double offset);
/// The smallest change of the offset that brings frame `index` inside the
/// area with one gap of margin; `current` when it already is, or for an index
/// outside the frames.
double offset(int index, const QList<QRectF>& frames, const QRectF& area, double current, double gap);
/// A snap position inside the area shrunk by one gap (null when the area is
/// smaller than two gaps).
QRectF snap(Snap position, const QRectF& area, double gap);
/// A nearly square grid, filled row by row.
QList<QRectF> grid(int count, const QRectF& area, double gap);
/// The first window on the left half, the others one above the other on the
/// right half.
QList<QRectF> stack(int count, const QRectF& area, double gap);

/// A computed frame as a window can take it: rounded to whole pixels and
/// clamped to X's 16-bit fields (position -32768…32767, size 1…32767).
/// Nothing for a frame that is not finite or under 1 pixel wide or high (a
/// degenerate result of an area smaller than two gaps).
std::optional<QRect> windowFrame(const QRectF& frame);

} // namespace LinaraMath

template <>
struct RawNames<LinaraMath::Width> {
    static constexpr std::array<const char*, 4> names{"half", "twoThirds", "full", "third"};
};
template <>
struct RawNames<LinaraMath::Snap> {
    static constexpr std::array<const char*, 8> names{"left", "right", "leftTwoThirds", "rightTwoThirds",
                                                      "leftThird", "rightThird", "full", "center"};
};

QUELLIX_EXPORT_END
