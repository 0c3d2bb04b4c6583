#pragma once

#include "kit/export.h"

#include "platform/pointer_acceleration.h"

#include <QHash>
#include <QSet>

QUELLIX_EXPORT_BEGIN

/// Devices and profiles a test sets; `unreadable` devices cannot be read.
class FakePointerAcceleration final : public PointerAcceleration {
public:
    QStringList devices() override { return profiles.keys(); }
    std::optional<QByteArray> profile(const QString& device) override
    {
        if (unreadable.contains(device) || !profiles.contains(device))
            return std::nullopt;
        return profiles.value(device);
    }
    bool setProfile(const QString& device, const QByteArray& value) override
    {
        if (!profiles.contains(device))
            return false;
        profiles[device] = value;
        return true;
    }
    QHash<QString, QByteArray> profiles;
    QSet<QString> unreadable;
};

QUELLIX_EXPORT_END
