#include "platform/fake/hot_key_grabber_fake.h"

bool FakeHotKeyGrabber::grab(quint32 id, const Shortcut& shortcut)
{
    if (!available() || taken.contains(shortcut))
        return false;
    for (auto it = m_grabbed.cbegin(); it != m_grabbed.cend(); ++it) {
        if (it.value() == shortcut && it.key() != id)
            return false;
    }
    m_grabbed.insert(id, shortcut);
    return true;
}

void FakeHotKeyGrabber::release(quint32 id) { m_grabbed.remove(id); }

std::optional<QString> FakeHotKeyGrabber::keyLabel(quint32 keyCode) const
{
    const auto it = labels.constFind(keyCode);
    if (it == labels.cend())
        return std::nullopt;
    return *it;
}

bool FakeHotKeyGrabber::press(const Shortcut& shortcut)
{
    for (auto it = m_grabbed.cbegin(); it != m_grabbed.cend(); ++it) {
        if (it.value() == shortcut) {
            if (onPressed)
                onPressed(it.key());
            return true;
        }
    }
    return false;
}
