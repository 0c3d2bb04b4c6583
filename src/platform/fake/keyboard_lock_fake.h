#pragma once

#include "kit/export.h"

#include "platform/keyboard_lock.h"

QUELLIX_EXPORT_BEGIN

/// A keyboard that grabs when told it may and is typed on by the test.
class FakeKeyboardLock final : public KeyboardLock {
    Q_OBJECT
public:
    explicit FakeKeyboardLock(bool grabs = true) : m_grabs(grabs) {}
    bool grab(std::chrono::milliseconds limit) override
    {
        lastLimit = limit;
        m_grabbed = m_grabs;
        return m_grabbed;
    }
    void release() override { m_grabbed = false; }
    bool isGrabbed() const override { return m_grabbed; }

    /// As if a key went down on the keyboard.
    void press(bool escape, bool repeat = false)
    {
        if (m_grabbed)
            Q_EMIT keyPressed(escape, repeat);
    }

    std::chrono::milliseconds lastLimit{0};

private:
    bool m_grabs;
    bool m_grabbed = false;
};

QUELLIX_EXPORT_END
