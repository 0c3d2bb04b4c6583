#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Takes the mice and keyboards away from the session and lets a filter
/// decide what one virtual device sends in their place (the device tweaks).
/// Events are the kernel's: type, code and value. Control from the main
/// thread; the filter runs on the tap's own thread.
class InputTap : public QObject {
    Q_OBJECT
public:
    struct Raw {
        quint16 type = 0;
        quint16 code = 0;
        qint32 value = 0;
        friend bool operator==(const Raw&, const Raw&) = default;
    };
    /// One device's events up to its report.
    using Frame = QList<Raw>;
    /// What the virtual device sends for a frame (the frame itself passes it
    /// on); runs on the tap's thread and must be quick.
    using Filter = std::function<Frame(const Frame&)>;

    /// libevdev on /dev/input/event* and one uinput device; nullptr while
    /// missingAccess() names something.
    static std::unique_ptr<InputTap> create();
    /// What the program may not open, in German: the input devices (read) or
    /// /dev/uinput (write); empty when both can be opened.
    static QString missingAccess();

    /// Grabs every mouse and keyboard and starts the tap's thread; false when
    /// no device could be taken. Mice and keyboards plugged in while it runs
    /// are taken too; one unplugged is let go (with the keys it held).
    virtual bool start(Filter filter) = 0;
    /// Gives the devices back and ends the thread.
    virtual void stop() = 0;
    virtual bool running() const = 0;
    /// Sends events through the virtual device (any thread).
    virtual void send(const Frame& frame) = 0;
    /// How many devices the tap holds now (any thread).
    virtual int deviceCount() const = 0;

    /// A filter that does not return within this time loses the devices.
    static constexpr int stallLimitMs = 200;

Q_SIGNALS:
    /// The filter stalled and the devices were given back (any thread).
    void stalled();
};

QUELLIX_EXPORT_END
