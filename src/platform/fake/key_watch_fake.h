#pragma once

#include "kit/export.h"

#include "platform/key_watch.h"

QUELLIX_EXPORT_BEGIN

/// Keys a test types.
class FakeKeyWatch final : public KeyWatch {
    Q_OBJECT
public:
    explicit FakeKeyWatch(bool available = true) : m_available(available) {}
    bool start() override { return m_watching = m_available; }
    void stop() override { m_watching = false; }
    bool isWatching() const override { return m_watching; }

    void type(quint32 keyCode, quint32 modifiers, bool down = true, bool repeat = false)
    {
        if (m_watching)
            Q_EMIT key(keyCode, modifiers, down, repeat);
    }

    /// The held modifiers change to `held`, as a modifier key's press or
    /// release reports it.
    void hold(quint32 held)
    {
        if (m_watching)
            Q_EMIT modifiersChanged(held);
    }

    /// One keystroke with its characters, as key() and typed() report it.
    void press(quint32 keyCode, quint32 modifiers, const QString& characters)
    {
        if (!m_watching)
            return;
        Q_EMIT key(keyCode, modifiers, true, false);
        Q_EMIT typed(keyCode, modifiers, characters);
        Q_EMIT key(keyCode, modifiers, false, false);
    }
    void click()
    {
        if (m_watching)
            Q_EMIT buttonPressed();
    }

private:
    bool m_available;
    bool m_watching = false;
};

QUELLIX_EXPORT_END
