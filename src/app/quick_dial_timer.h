#pragma once

#include "kit/export.h"

#include "features/mixer/dial_timer.h"

QUELLIX_EXPORT_BEGIN

class QuickTimer;

/// The dial's timer knob over the Today feature's quick timer. Main thread
/// only.
class QuickDialTimer final : public DialTimer {
public:
    /// `timer` must outlive this.
    explicit QuickDialTimer(QuickTimer& timer) : m_timer(timer) {}

    bool running() const override;
    std::optional<QDateTime> end() const override;
    double length() const override;
    void start(double minutes) override;
    void cancel() override;

private:
    QuickTimer& m_timer;
};

QUELLIX_EXPORT_END
