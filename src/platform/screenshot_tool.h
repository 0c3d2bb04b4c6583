#pragma once

#include "features/capture/rules/capture_plan.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>

/// The desktop's screen pixels, for screenshots. Main thread only; every
/// call is synchronous (one frozen grab of one display).
class ScreenshotTool {
public:
    /// One display's pixels as they were at one moment, and where that
    /// display lies on the desktop (root pixels).
    struct Frozen {
        QImage image;
        QRect geometry;
    };

    /// The backend for this session: X11 grabs of the root window; elsewhere
    /// (Wayland, no display) one whose available() is false.
    static std::unique_ptr<ScreenshotTool> create();

    virtual ~ScreenshotTool() = default;
    /// False where the screen cannot be read (Wayland, no display).
    virtual bool available() const = 0;
    /// The pointer on the desktop (root pixels).
    virtual QPoint pointer() const = 0;
    /// The one-based position of the display under the pointer in the
    /// session's list of displays; nothing when the pointer is on none.
    virtual std::optional<int> displayUnderPointer() const = 0;
    /// The pixels of the requested display (the first one when the request
    /// names none); nothing when the grab fails.
    virtual std::optional<Frozen> grab(const CapturePlan::ScreenshotRequest& request) = 0;
};
