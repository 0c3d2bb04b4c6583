#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// The system going to sleep, with a short delay held for work that must
/// happen first. Main thread only.
class SleepWatch : public QObject {
    Q_OBJECT
public:
    /// The backend: systemd-logind on the system bus (a bus without logind
    /// simply never reports).
    static std::unique_ptr<SleepWatch> create();

    /// While on, a delay lock is held, so the system waits (up to its own
    /// limit) for release() after aboutToSleep(). Taken again after each
    /// wake-up while still on.
    virtual void setDelaying(bool on, const QString& why) = 0;
    virtual bool delaying() const = 0;
    /// The work before sleep is done: lets the system go to sleep now.
    virtual void release() = 0;

Q_SIGNALS:
    /// The system is about to sleep.
    void aboutToSleep();
    /// The system woke up again.
    void resumed();
};

QUELLIX_EXPORT_END
