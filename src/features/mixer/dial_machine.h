#pragma once

#include "kit/export.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The open and close rule of the edge dial: the first pointer movement
/// pushed against the edge next to the tab opens the panel; once out, it
/// goes back 0.4 s after the last movement that left the panel's keep-open
/// area, provided the pointer is still outside then. Time is a parameter
/// (milliseconds on a monotonic clock). Main thread only.
class DialMachine final {
public:
    struct Hooks {
        std::function<QPointF()> pointer;
        /// The whole screen of the tab; nothing when there is no screen.
        std::function<std::optional<QRectF>()> screen;
        std::function<QRectF()> tabFrame;
        std::function<QRectF()> panelFrame;
        std::function<bool()> leftEdge;
        /// Fresh lists, placement, slide out.
        std::function<void()> open;
        /// Slide back.
        std::function<void()> hide;
        /// Asks for wake() after the given delay; a new request replaces the
        /// pending one.
        std::function<void(int milliseconds)> schedule;
    };

    explicit DialMachine(Hooks hooks) : m_h(std::move(hooks)) {}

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
    Hooks m_h;
    bool m_shown = false;
    std::optional<qint64> m_closeAt;
};

QUELLIX_EXPORT_END
