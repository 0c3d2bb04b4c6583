#pragma once

#include "kit/export.h"

#include <QPoint>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Where the desktop's status-notifier host asked the tray item to act. Its
/// ContextMenu(x, y), Activate(x, y) and SecondaryActivate(x, y) carry the
/// point, in the window system's pixels of the host's screens; Qt's tray
/// passes the click on without it. Main thread only.
namespace StatusNotifierPoint {

/// Starts noting the point of each such call the program receives; the
/// first call only, later ones do nothing.
void watch();
/// The point of the latest such call, which is then forgotten; nullopt when
/// none came since the last take.
std::optional<QPoint> take();
/// `native` (the window system's pixels) as a point of Qt's screens: on the
/// screen it lies on, else moved onto the nearest one.
QPoint onScreen(QPoint native);

} // namespace StatusNotifierPoint

QUELLIX_EXPORT_END
