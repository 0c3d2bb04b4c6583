#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The acceleration profile of the session's pointer devices (libinput's
/// "libinput Accel Profile Enabled" device property under X11). Devices are
/// named as the X server names them. Main thread only; calls are synchronous
/// and short.
class PointerAcceleration {
public:
    virtual ~PointerAcceleration() = default;
    /// GNOME's own mouse setting in a GNOME session, else XInput 2 device
    /// properties under X11; elsewhere one without devices.
    static std::unique_ptr<PointerAcceleration> create();
    /// GNOME's setting (org.gnome.desktop.peripherals.mouse accel-profile)
    /// as one device named "GNOME"; nullptr when its schema is not installed.
    static std::unique_ptr<PointerAcceleration> gnome();

    /// The pointer devices whose profile can be chosen.
    virtual QStringList devices() = 0;
    /// The profile's raw value (one byte per profile the device offers:
    /// adaptive, flat[, custom]); nothing when it cannot be read.
    virtual std::optional<QByteArray> profile(const QString& device) = 0;
    /// Sets the raw value; false when the device refuses it or is gone.
    virtual bool setProfile(const QString& device, const QByteArray& value) = 0;

    /// The flat profile for a device offering `count` profiles.
    static QByteArray flat(qsizetype count)
    {
        QByteArray v(count, '\0');
        if (count > 1)
            v[1] = 1;
        return v;
    }
};

QUELLIX_EXPORT_END
