#pragma once

#include "kit/export.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Frames of one region of the desktop at a steady rate, with the pointer
/// drawn in, for screen recordings. Made and queried on the main thread; the
/// frames arrive on a grab thread of its own.
class ScreenSource {
public:
    /// One frame: 32-bit pixels, blue green red and one unused byte, valid
    /// only during the call. Stamped on CLOCK_MONOTONIC in nanoseconds.
    struct Frame {
        const unsigned char* pixels = nullptr;
        int stride = 0;
        QSize size;
        qint64 monotonicNs = 0;
    };
    /// Called on the grab thread for every frame. It may hold the thread up
    /// for a moment (a writer that is behind): the next frame then comes
    /// late, and ticks missed by more than one are skipped.
    using OnFrame = std::function<void(const Frame&)>;
    /// Called once when the source ends by itself (the X server went away,
    /// the desktop refused or closed the screen cast); never after stop().
    /// On the grab thread, or on the main thread for a desktop that asks the
    /// user first; endReason() says why.
    using OnEnded = std::function<void()>;

    /// The backend for this session: shared-memory grabs of the X root window;
    /// under Wayland the desktop portal's screen cast; elsewhere one whose
    /// available() is false.
    static std::unique_ptr<ScreenSource> create();
    /// The displays Qt knows, in native pixels, the primary one first.
    static QList<QRect> desktopDisplays();

    virtual ~ScreenSource() = default;
    /// False where the screen cannot be recorded; unavailableReason() says why.
    virtual bool available() const = 0;
    /// The German notice for a session where recording cannot work.
    virtual QString unavailableReason() const = 0;
    /// The pointer on the desktop (root pixels).
    virtual QPoint pointer() const = 0;
    /// The displays (root pixels), the primary one first.
    virtual QList<QRect> displays() const = 0;
    /// Whether the pointer is drawn into the frames (it is unless told
    /// otherwise); set before start().
    virtual void setShowsPointer(bool shown) = 0;
    /// Starts grabbing `region` (root pixels) at `fps` on a steady clock.
    /// False with a reason when the grab cannot begin; at most once. A source
    /// that must ask first returns true at once and its frames begin once the
    /// desktop has agreed; a refusal ends it through OnEnded.
    virtual bool start(const QRect& region, int fps, OnFrame onFrame, OnEnded onEnded, QString* error) = 0;
    /// Ends the grab and waits for its thread; no frame follows. Idempotent.
    virtual void stop() = 0;
    /// The German reason the source ended by itself; empty when it did not
    /// or it has none of its own. Read on the thread OnEnded is called on.
    virtual QString endReason() const { return {}; }
    /// Whether the desktop must agree before the frames begin (the portal's
    /// screen cast): the recording is only being prepared until the first.
    virtual bool asksFirst() const { return false; }
};

QUELLIX_EXPORT_END
