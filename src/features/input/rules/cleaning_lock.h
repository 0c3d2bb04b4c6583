#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The rules of the keyboard-cleaning lock. Times are seconds of a monotonic
/// clock, so a clock set back or forward neither ends a lock early nor keeps
/// it longer. Plain values; one owner at a time.
namespace CleaningLock {

/// How long a lock lasts.
inline constexpr double duration = 60.0;
/// Three Escape presses within this window end it.
inline constexpr double escapeWindow = 2.0;

/// The recent Escape presses of one lock.
class Escapes {
public:
    /// One Escape press at `now` (held keys repeat without counting: callers
    /// pass first presses only). True when it is the third within the window.
    bool press(double now);
    void clear() { m_times.clear(); }

private:
    QList<double> m_times;
};

/// Whole seconds left until the deadline, never below 0; 0 without one.
int secondsLeft(std::optional<double> deadline, double now);
/// "42 Sekunden".
QString countdownText(int seconds);

} // namespace CleaningLock

QUELLIX_EXPORT_END
