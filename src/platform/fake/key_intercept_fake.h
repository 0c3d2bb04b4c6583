#pragma once

#include "platform/key_intercept.h"

/// Takes what it is told and records what it presses; tests send presses
/// with pressed().
class FakeKeyIntercept final : public KeyIntercept {
public:
    explicit FakeKeyIntercept(bool available = true) : m_available(available) {}
    bool available() const override { return m_available; }
    bool intercept(const QList<Shortcut>& combinations) override
    {
        taken = m_available ? combinations : QList<Shortcut>();
        return m_available;
    }
    void press(const Shortcut& combination) override { pressedFor.append(combination); }

    QList<Shortcut> taken;
    QList<Shortcut> pressedFor;

private:
    bool m_available;
};
