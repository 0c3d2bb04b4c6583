#pragma once

#include "kit/export.h"

#include <QPointF>
#include <QRectF>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The open and close rule of the edge dial: the first pointer movement
/// pushed against the edge next to the tab opens the panel; once out, it
/// goes back 0.4 s after the last movement that left the panel's keep-open
/// area, provided the pointer is still outside then. Time is a parameter
/// (milliseconds on a monotonic clock). Main thread only.
class DialMachine final {
public:
    /// What the rule reads and asks for; the dial controller's windows and
    /// timer are the program's.
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual QPointF pointer() const = 0;
        /// The whole screen of the tab; nothing when there is no screen.
        virtual std::optional<QRectF> screenFrame() const = 0;
        virtual QRectF tabFrame() const = 0;
        virtual QRectF panelFrame() const = 0;
        virtual bool leftEdge() const = 0;
        /// Fresh lists, placement, slide out.
        virtual void open() = 0;
        /// Slide back.
        virtual void hide() = 0;
        /// Asks for wake() after the given delay; a new request replaces the
        /// pending one.
        virtual void schedule(int milliseconds) = 0;
    };

    /// `hooks` must outlive the machine.
    explicit DialMachine(Hooks& hooks) : m_h(hooks) {}

    /// The pointer moved (anywhere on the desktop).
    void moved(qint64 nowMs);
    /// A scheduled wake-up.
    void wake(qint64 nowMs);
    /// From the moment the panel starts sliding out until it starts back.
    bool shown() const { return m_shown; }
    /// Forgets everything (the dial stops).
    void reset();
    std::optional<qint64> closeAt() const { return m_closeAt; }

private:
    Hooks& m_h;
    bool m_shown = false;
    std::optional<qint64> m_closeAt;
};

QUELLIX_EXPORT_END
