#pragma once

#include "kit/export.h"

#include "core/hot_keys.h"

#include <QList>
#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Takes a few key combinations away from every application (Strg+Q before
/// it is confirmed, the plain-paste shortcut) and presses keys for the
/// focused window. Key codes and modifiers are those of Shortcut. Main
/// thread only; signals come on it.
class KeyIntercept : public QObject {
    Q_OBJECT
public:
    /// Core key grabs and XTest in an X11 session; elsewhere one that takes
    /// nothing (available() false).
    static std::unique_ptr<KeyIntercept> create();

    virtual bool available() const = 0;
    /// Takes exactly these combinations (the ones taken before are given
    /// back); returns those that another program holds, which are left to it
    /// (all of them when nothing can be taken).
    virtual QList<Shortcut> intercept(const QList<Shortcut>& combinations) = 0;
    /// Presses and releases the combination for the focused window, past
    /// the program's own grab: modifiers the user still holds beyond it are
    /// let go first, missing ones pressed around the key.
    virtual void press(const Shortcut& combination) = 0;

Q_SIGNALS:
    /// A taken combination was pressed; `repeat` for the automatic repeats
    /// of a held key.
    void pressed(const Shortcut& combination, bool repeat);
};

QUELLIX_EXPORT_END
