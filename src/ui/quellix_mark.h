#pragma once

#include "kit/export.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

QUELLIX_EXPORT_BEGIN

/// The product mark: a heartbeat trace, as a filled outline.
namespace QuellixMark {

/// The outline in its design space (about 1000 units, y down); built once.
const QPainterPath& outline();
/// The mark fitted into `rect`, centred, proportions kept.
QPainterPath path(const QRectF& rect);
/// Width of the mark at a given height.
double widthFor(double height);
/// The mark filled in `colour` (black: the template form) on transparent,
/// `height` logical pixels high, for a screen of `devicePixelRatio`; its text
/// "Description" is "Quellix".
QImage menuBarPixels(double height, qreal devicePixelRatio = 1.0, const QColor& colour = Qt::black);
/// The template image: a mask icon `height` logical pixels high, at 1x and 2x.
QIcon menuBarImage(double height);
/// The tray picture for panels that show it as it is (XEmbed trays): the
/// mark in `colour`, centred in the square sizes panels ask for.
QIcon trayPicture(const QColor& colour);
/// The symbolic icon's name in the icon theme (hicolor); hosts that load
/// icons by name recolour it to their panel's text colour.
inline constexpr const char* symbolicIconName = "quellix-symbolic";

} // namespace QuellixMark

QUELLIX_EXPORT_END
