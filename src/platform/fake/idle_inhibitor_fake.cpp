#include "platform/fake/idle_inhibitor_fake.h"

void FakeIdleInhibitor::hold(Kind kind)
{
    ++holds;
    if (!failure.isEmpty()) {
        const bool was = m_held;
        m_held = false;
        if (was)
            Q_EMIT heldChanged(false);
        Q_EMIT failed(failure);
        return;
    }
    m_kind = kind;
    if (!m_held) {
        m_held = true;
        Q_EMIT heldChanged(true);
    }
}

void FakeIdleInhibitor::release()
{
    ++releases;
    if (m_held) {
        m_held = false;
        Q_EMIT heldChanged(false);
    }
}
