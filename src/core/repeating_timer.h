#pragma once

#include "kit/export.h"

#include <QTimer>

#include <functional>

QUELLIX_EXPORT_BEGIN

namespace RepeatingTimer {
/// A running repeating timer on the caller's (main) thread with a tolerance of
/// a tenth of its interval (coarse timing from 1 s). The first tick comes
/// after one interval. The timer belongs to owner; delete or stop it to end it.
QTimer* every(double seconds, QObject* owner, std::function<void()> tick);
} // namespace RepeatingTimer

QUELLIX_EXPORT_END
