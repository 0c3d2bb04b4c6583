#pragma once

#include "kit/export.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A small reader of SVG path data: the commands M, L, H, V, Q, Z and
/// semicircular A, absolute and relative. Anything else is refused as a whole,
/// never drawn in part. Pure; safe on any thread.
namespace SVGPath {

/// One drawing step of a parsed path. Coordinates are in the data's own space
/// (y grows downward).
struct Segment {
    enum class Kind { move, line, quad, arc, close };
    Kind kind = Kind::move;
    /// move/line: the point; quad: the end point; arc: the end point;
    /// close: the subpath start the current point returns to.
    QPointF to;
    /// quad: the control point; arc: the point halfway round the arc.
    QPointF control;
    /// arc: centre (the chord's midpoint), radius and the angles in degrees in
    /// the screen convention of QPainterPath::arcTo (0° at +x, positive turns
    /// towards -y); the sweep is always ±180.
    QPointF center;
    double radius = 0;
    double startAngle = 0;
    double sweepAngle = 0;

    bool operator==(const Segment&) const = default;
};

using Path = QList<Segment>;

/// The path, or nothing when the data is not acceptable: a number before the
/// first command or right after Z, a missing or non-numeric argument, an
/// unsupported command, an arc that is no semicircle or has no positive
/// radius, or a coordinate that leaves the finite range. Data without any
/// token gives an empty path.
std::optional<Path> parse(const QString& data);

/// A compact text form for tests and logs: "M0,0 L10,0 Q5,5 10,10 A5,0 r5 90+180 Z".
QString describe(const Path& path);

} // namespace SVGPath

QUELLIX_EXPORT_END
