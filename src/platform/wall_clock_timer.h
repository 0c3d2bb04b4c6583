#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

class ClockWatch;
class QSocketNotifier;
class SleepWatch;

/// One timer for a moment of the wall clock (a reminder, the start of an
/// appointment, midnight) in place of a poll. It runs on the wall clock
/// itself (the kernel's real-time clock, to an absolute moment), so a day
/// or more ahead is one wait, and time the system slept counts: after a
/// wake-up past the moment it comes at once, with or without a login manager
/// that reports the wake-up. A clock set by hand and a new time zone also
/// end the wait, as does a reported wake-up: the owner then looks at the
/// clock again and sets the next moment. Waits without waking the program in
/// between. Main thread only.
class WallClockTimer final : public QObject {
    Q_OBJECT
public:
    /// On the kernel's reports of clock changes and logind's of wake-ups,
    /// made at the first start.
    explicit WallClockTimer(QObject* parent = nullptr);
    /// On the given reports (tests raise them by hand).
    WallClockTimer(std::unique_ptr<ClockWatch> clock, std::unique_ptr<SleepWatch> sleep, QObject* parent = nullptr);
    ~WallClockTimer() override;

    /// Waits for `moment`, `now` being the owner's clock (tests have their
    /// own); the signal comes just after it. A moment passed comes at once.
    void startAt(const QDateTime& moment, const QDateTime& now);
    void stop();
    bool isActive() const { return m_armed; }
    /// The moment waited for; invalid while stopped.
    QDateTime moment() const { return m_moment; }
    /// How long the kernel's timer still waits, in milliseconds; -1 while
    /// stopped.
    qint64 remainingMs() const;

Q_SIGNALS:
    /// The moment came, or the clock may have jumped past it.
    void timeout();

private:
    void watch(std::unique_ptr<ClockWatch> clock, std::unique_ptr<SleepWatch> sleep);
    void expired();
    void jumped();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_armed = false;
    QDateTime m_moment;
    std::unique_ptr<SleepWatch> m_sleep;
    std::unique_ptr<ClockWatch> m_clock;
};

QUELLIX_EXPORT_END
