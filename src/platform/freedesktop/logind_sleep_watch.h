#pragma once

#include "kit/export.h"

#include "platform/sleep_watch.h"

#include <QDBusUnixFileDescriptor>

QUELLIX_EXPORT_BEGIN

class QDBusMessage;

/// systemd-logind: PrepareForSleep(true/false) of the manager, and a
/// "delay" inhibitor for sleep, taken asynchronously.
class LogindSleepWatch final : public SleepWatch {
    Q_OBJECT
public:
    LogindSleepWatch();

    void setDelaying(bool on, const QString& why) override;
    bool delaying() const override { return m_wanted; }
    void release() override;
    /// A delay lock is held right now.
    bool holdsLock() const { return m_lock.isValid(); }

Q_SIGNALS:
    /// A request for the lock was answered (tests).
    void lockAnswered();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void take();

    bool m_listening = false;
    bool m_wanted = false;
    bool m_asking = false;
    QString m_why;
    QDBusUnixFileDescriptor m_lock;
};

QUELLIX_EXPORT_END
