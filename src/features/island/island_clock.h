#pragma once

#include "kit/export.h"

#include <QObject>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The island's timers, behind a seam so tests can move time by hand.
/// Main thread only.
class IslandClock {
public:
    virtual ~IslandClock() = default;
    /// Milliseconds of a monotonic clock.
    virtual qint64 nowMs() const = 0;
    /// Runs the callback once after ms milliseconds; returns a token > 0.
    virtual int after(int ms, std::function<void()> callback) = 0;
    /// Calls off a pending callback; unknown or spent tokens are ignored.
    virtual void cancel(int token) = 0;
};

/// The real clock: QElapsedTimer and single-shot QTimers.
class SystemIslandClock final : public QObject, public IslandClock {
public:
    SystemIslandClock();
    ~SystemIslandClock() override;
    qint64 nowMs() const override;
    int after(int ms, std::function<void()> callback) override;
    void cancel(int token) override;

private:
    struct Impl;
    Impl* d;
};

QUELLIX_EXPORT_END
