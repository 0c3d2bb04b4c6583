#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class QWidget;

/// The content of the window "Heute": the full Today page on the island
/// surface, 20 points in. Main thread only; the caller owns the widget.
namespace TodayWindow {
QWidget* make();
}

QUELLIX_EXPORT_END
