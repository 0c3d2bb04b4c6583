#pragma once

#include "kit/export.h"

#include <QString>
#include <Qt>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Key presses made by the program for another application (paste into the
/// window the user came from). Main thread only.
class SyntheticKeys {
public:
    virtual ~SyntheticKeys() = default;
    /// The backend for this session: XTest under X11; elsewhere one that
    /// posts nothing (available() false).
    static std::unique_ptr<SyntheticKeys> create();

    virtual bool available() const = 0;
    /// Presses and releases the key with the modifiers held, as a keyboard
    /// would, to whichever window has the focus. A key the keyboard map does
    /// not have is skipped. Returns at once.
    virtual void post(Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;
    /// Presses and releases the key alone as the program's own event
    /// (OwnKeyEvents): the program's key watch leaves it out.
    virtual void postOwn(Qt::Key key) = 0;
};

QUELLIX_EXPORT_END
