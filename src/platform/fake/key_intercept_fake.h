#pragma once

#include "kit/export.h"

#include "platform/key_intercept.h"

QUELLIX_EXPORT_BEGIN

/// Takes what it is told and records what it presses; tests send presses
/// with pressed().
class FakeKeyIntercept final : public KeyIntercept {
public:
    explicit FakeKeyIntercept(bool available = true) : m_available(available) {}
    bool available() const override { return m_available; }
    QList<Shortcut> intercept(const QList<Shortcut>& combinations) override
    {
        taken.clear();
        QList<Shortcut> refused;
        for (const Shortcut& s : combinations) {
            if (m_available && !heldElsewhere.contains(s))
                taken.append(s);
            else
                refused.append(s);
        }
        return refused;
    }
    void press(const Shortcut& combination) override { pressedFor.append(combination); }

    QList<Shortcut> taken;
    /// Combinations another program holds.
    QList<Shortcut> heldElsewhere;
    QList<Shortcut> pressedFor;

private:
    bool m_available;
};

QUELLIX_EXPORT_END
