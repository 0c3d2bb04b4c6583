#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Takes the whole keyboard away from every application (the mouse stays
/// free), for the keyboard-cleaning lock. The keys pressed meanwhile are
/// reported and go nowhere else. Main thread only; signals arrive on it.
class KeyboardLock : public QObject {
    Q_OBJECT
public:
    /// The backend for this session: an X keyboard grab in an X11 session;
    /// elsewhere (Wayland, also with XWayland) one whose grab() always fails.
    static std::unique_ptr<KeyboardLock> create();
    /// Why this session lets no program lock the keyboard (the German notice,
    /// under Wayland); empty otherwise.
    static QString sessionNotice();

    /// Grabs the keyboard; false when another program holds it or there is
    /// no way to. Should the program stall, the backend lets go by itself
    /// `limit` after the grab, on a thread of its own (expired() follows).
    virtual bool grab(std::chrono::milliseconds limit) = 0;
    /// Lets the keyboard go; nothing when it is not grabbed.
    virtual void release() = 0;
    virtual bool isGrabbed() const = 0;

Q_SIGNALS:
    /// A key went down while grabbed; `repeat` for the automatic repeats of
    /// a held key. Never says which key beyond Escape: keys are not kept.
    void keyPressed(bool escape, bool repeat);
    /// The backend let go at the limit.
    void expired();
};

QUELLIX_EXPORT_END
