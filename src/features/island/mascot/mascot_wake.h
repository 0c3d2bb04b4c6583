#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QObject;

/// The wake-phrase listener as the mascot's views and pane see it: the
/// program's is BriskoWake; tests use a fake. Main thread only.
class MascotWake {
public:
    virtual ~MascotWake() = default;
    /// The microphone and the recognition are live.
    virtual bool running() const = 0;
    /// The listener's last status or problem, in German; empty without one.
    virtual QString message() const = 0;
    /// Re-evaluates whether to listen (after a setting changed).
    virtual void update() = 0;
    /// Calls `changed` whenever running() or message() change, while
    /// `context` lives.
    virtual void watch(QObject* context, std::function<void()> changed) = 0;
    /// Posts the island notice that listening was switched on.
    virtual void announce() = 0;
};

QUELLIX_EXPORT_END
