#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Watches the keys typed anywhere in the session without taking them from
/// anybody (for the on-screen key label). Key codes are the program's stored
/// key codes, modifiers the bits of Shortcut. Main thread only; signals come
/// on it.
class KeyWatch : public QObject {
    Q_OBJECT
public:
    /// XInput 2 raw key events in an X11 session; elsewhere (Wayland, also
    /// with XWayland) one that never starts.
    static std::unique_ptr<KeyWatch> create();
    /// Why this session shows no program the keys typed in others (the
    /// German notice, under Wayland); empty otherwise.
    static QString sessionNotice();

    /// Starts watching; false where keys cannot be watched.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;

Q_SIGNALS:
    /// A key went down or up, with the modifiers held at that moment (a
    /// modifier key itself included while down). Keys outside the program's
    /// table are reported with code 0xFFFFFFFF.
    void key(quint32 keyCode, quint32 modifiers, bool down, bool repeat);
    /// A key went down (or repeats), after key(): the characters it types in
    /// the session's current keyboard layout (empty for modifiers, arrows,
    /// function keys). Private to the user: never log or keep them.
    void typed(quint32 keyCode, quint32 modifiers, const QString& characters);
    /// A mouse button was pressed (the wheel does not count).
    void buttonPressed();
    /// A modifier key went down or up: the modifiers held now (after the
    /// change), in the bits of Shortcut.
    void modifiersChanged(quint32 held);
};

QUELLIX_EXPORT_END
