#pragma once

#include "kit/export.h"

#include <QPointF>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// Paints the six hearts and sparkles that spring from the mascot's head:
/// all together above `topCentre` at progress 0, spread out and faded at 1
/// (nothing shows at rest).
namespace HeartBurstPaint {

void paint(QPainter& painter, const QPointF& topCentre, double progress);

} // namespace HeartBurstPaint

QUELLIX_EXPORT_END
