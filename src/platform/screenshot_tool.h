#pragma once

#include "kit/export.h"

#include "kit/capture_request.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop's screen pixels, for screenshots. Main thread only. Under
/// X11 every grab is synchronous (one frozen grab of one display); the
/// desktop portal of a Wayland session answers later, through take().
class ScreenshotTool {
public:
    /// One display's pixels as they were at one moment, and where that
    /// display lies on the desktop (root pixels).
    struct Frozen {
        QImage image;
        QRect geometry;
    };

    /// What take() answers.
    struct Answer {
        enum class Status { taken, cancelled, failed };
        Status status = Status::failed;
        Frozen frozen;
        /// The desktop has let the user pick the window or area already:
        /// the picture is the choice.
        bool chosen = false;
    };

    /// The backend for this session: X11 grabs of the root window; in a
    /// Wayland session the desktop portal's Screenshot; without a display
    /// one whose available() is false.
    static std::unique_ptr<ScreenshotTool> create();

    virtual ~ScreenshotTool() = default;
    /// False where the screen cannot be read (Wayland, no display).
    virtual bool available() const = 0;
    /// Asks again whether the screen can be read now (a desktop's portal
    /// may have come since the last answer); `then` runs on the main thread
    /// with the fresh answer, at once where nothing needs asking.
    virtual void recheck(std::function<void(bool)> then) { then(available()); }
    /// The desktop may ask the user before it hands out pixels: grab()
    /// gives nothing, only take() answers.
    virtual bool asksFirst() const { return false; }
    /// The pointer on the desktop (root pixels).
    virtual QPoint pointer() const = 0;
    /// The one-based position of the display under the pointer in the
    /// session's list of displays; nothing when the pointer is on none.
    virtual std::optional<int> displayUnderPointer() const = 0;
    /// The pixels of the requested display (the first one when the request
    /// names none); nothing when the grab fails.
    virtual std::optional<Frozen> grab(const CapturePlan::ScreenshotRequest& request) = 0;
    /// What pickColor() answers: the sRGB components 0…1 of a picked colour.
    struct ColorPick {
        enum class Status { picked, cancelled, failed };
        Status status = Status::failed;
        double red = 0;
        double green = 0;
        double blue = 0;
    };
    /// The desktop picks colours on screen itself (the portal's PickColor),
    /// where the program cannot read the screen.
    virtual bool picksColor() const { return false; }
    /// Lets the user pick a colour on screen with the desktop's own picker;
    /// `done` runs on the main thread once the user has chosen, cancelled,
    /// or nothing answered.
    virtual void pickColor(std::function<void(ColorPick)> done) { done(ColorPick{}); }

    /// Asks for the pixels; `done` runs on the main thread, at once where
    /// grab() answers, later where the desktop asks the user first.
    virtual void take(const CapturePlan::ScreenshotRequest& request, std::function<void(Answer)> done)
    {
        std::optional<Frozen> frozen = grab(request);
        if (frozen && !frozen->image.isNull())
            done(Answer{Answer::Status::taken, std::move(*frozen), false});
        else
            done(Answer{});
    }
};

QUELLIX_EXPORT_END
