#pragma once

#include "kit/export.h"

#include <QObject>
#include <QPoint>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// The pointer and keys across the whole desktop, also over other
/// applications' windows, without taking them away from anyone. Main thread.
class PointerWatch : public QObject {
    Q_OBJECT
public:
    /// The backend for this session: X11 input events of the root window;
    /// elsewhere one that reports nothing (available() false).
    static std::unique_ptr<PointerWatch> create();

    virtual bool available() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    /// Arrow keys are watched only while wanted (the open island).
    virtual void setArrowsWanted(bool wanted) = 0;

    /// Pointer position in Qt's global coordinates.
    virtual QPoint position() const = 0;
    virtual bool leftButtonHeld() const = 0;
    /// Shift, Control, Alt or Super held now.
    virtual bool modifierHeld() const = 0;
    /// The window system's time (ms) of the last left press reported, the
    /// same as that press's own event in any window has; 0 where unknown.
    virtual quint32 lastPressTime() const = 0;
    /// A menu of any application is on screen.
    virtual bool menuIsOpen() = 0;

Q_SIGNALS:
    /// The pointer moved (bursts are folded into one signal).
    void moved();
    void leftPressed();
    void leftReleased();
    /// Left or right arrow pressed anywhere; modifiers: one of Shift,
    /// Control, Alt, Super was held.
    void arrowPressed(bool left, bool modifiers);
};

QUELLIX_EXPORT_END
