#pragma once

#include "kit/export.h"

#include <QDateTime>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The quick timer as the dial's timer knob sees it. The program's is
/// QuickDialTimer (app/quick_dial_timer.h), over the Today feature's quick
/// timer. Main thread only.
class DialTimer {
public:
    virtual ~DialTimer() = default;
    virtual bool running() const = 0;
    /// When the running countdown ends.
    virtual std::optional<QDateTime> end() const = 0;
    /// Seconds of the running countdown.
    virtual double length() const = 0;
    virtual void start(double minutes) = 0;
    virtual void cancel() = 0;
};

QUELLIX_EXPORT_END
