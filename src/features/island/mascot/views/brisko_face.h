#pragma once

#include "kit/export.h"

#include "features/island/mascot/rules/mascot_rules.h"

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// Paints the mascot's face: pink body with two ears, a heartbeat line,
/// eyes that look and blink, and a mouth for the mood. Plain shapes in the
/// mascot's own colours, whatever the island's palette.
namespace BriskoFace {

inline constexpr double width = 46;
inline constexpr double height = 38;

struct Pose {
    BriskoMascot::Mood mood = BriskoMascot::Mood::normal;
    QSizeF look;
    bool blink = false;
};

/// The face centred on `centre` in the painter's coordinates (y down).
void paint(QPainter& painter, const QPointF& centre, const Pose& pose);

/// Where body and ears can show, wherever the bob takes them: the part of a
/// window that must be drawn for a face centred on `centre`.
QPainterPath silhouette(const QPointF& centre);

/// The ear badge's glyph (rim and fold of an ear, open to the left) filling
/// `box`, to be stroked.
QPainterPath earGlyph(const QRectF& box);

} // namespace BriskoFace

QUELLIX_EXPORT_END
