#pragma once

#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

/// The product mark: a heartbeat trace, as a filled outline.
namespace QuellixMark {

/// The outline in its design space (about 1000 units, y down); built once.
const QPainterPath& outline();
/// The mark fitted into `rect`, centred, proportions kept.
QPainterPath path(const QRectF& rect);
/// Width of the mark at a given height.
double widthFor(double height);
/// The mark filled black on transparent, `height` logical pixels high, for a
/// screen of `devicePixelRatio`; its text "Description" is "Quellix".
QImage menuBarPixels(double height, qreal devicePixelRatio = 1.0);
/// The tray image: a mask icon (the panel may recolour it, like a template
/// image) `height` logical pixels high, at 1x and 2x.
QIcon menuBarImage(double height);

} // namespace QuellixMark
