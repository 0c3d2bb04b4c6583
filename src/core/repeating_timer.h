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

/// A refresh every `seconds` that runs only while its owner is started and
/// a view shows what it refreshes; otherwise no timer exists. Main thread.
class RepeatWhileShown final {
public:
    RepeatWhileShown(double seconds, QObject* owner, std::function<void()> tick);
    /// False when it was so already.
    bool setStarted(bool started);
    bool setShown(bool shown);
    bool started() const { return m_started; }
    bool shown() const { return m_shown; }
    /// The timer runs.
    bool active() const { return m_timer != nullptr; }

private:
    void follow();

    double m_seconds;
    QObject* m_owner;
    std::function<void()> m_tick;
    bool m_started = false;
    bool m_shown = false;
    QTimer* m_timer = nullptr;
};

QUELLIX_EXPORT_END
