#pragma once

#include "kit/export.h"

#include "platform/sleep_watch.h"

QUELLIX_EXPORT_BEGIN

/// A sleep watch for tests: sleep() and wake() stand for the system.
class FakeSleepWatch final : public SleepWatch {
    Q_OBJECT
public:
    void setDelaying(bool on, const QString&) override
    {
        m_wanted = on;
        locked = on;
    }
    bool delaying() const override { return m_wanted; }
    void release() override { locked = false; }

    void sleep() { Q_EMIT aboutToSleep(); }
    void wake()
    {
        locked = m_wanted;
        Q_EMIT resumed();
    }
    bool locked = false;

private:
    bool m_wanted = false;
};

QUELLIX_EXPORT_END
