#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

class ClockWatch;
class QTimer;
class SleepWatch;

/// One timer for a moment of the wall clock (a reminder, the start of an
/// appointment, midnight) in place of a poll. A plain timer counts neither
/// the time the system slept nor a clock set by hand, so while it waits,
/// waking from sleep, a set clock and a new time zone also end the wait:
/// the owner then looks at the clock again and sets the next moment. Waits
/// without waking the program in between. Main thread only.
class WallClockTimer final : public QObject {
    Q_OBJECT
public:
    explicit WallClockTimer(QObject* parent = nullptr);
    ~WallClockTimer() override;

    /// Waits for `moment`, `now` being the owner's clock (tests have their
    /// own); the signal comes just after it. A moment passed comes at once.
    void startAt(const QDateTime& moment, const QDateTime& now);
    void stop();
    bool isActive() const;
    /// The moment waited for; invalid while stopped.
    QDateTime moment() const { return m_moment; }

Q_SIGNALS:
    /// The moment came, or the clock may have jumped past it.
    void timeout();

private:
    void jumped();

    QTimer* m_timer;
    QDateTime m_moment;
    /// Made at the first start.
    std::unique_ptr<SleepWatch> m_sleep;
    std::unique_ptr<ClockWatch> m_clock;
};

QUELLIX_EXPORT_END
