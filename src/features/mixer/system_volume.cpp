#include "features/mixer/system_volume.h"

#include "features/mixer/rules/mixer_plan.h"

#include <cmath>

namespace SystemVolume {

namespace {

std::optional<AudioDevice> defaultOutput(const AudioServer& server)
{
    const QString name = server.defaultSink();
    if (name.isEmpty())
        return std::nullopt;
    const QList<AudioDevice> devices = server.devices();
    for (const AudioDevice& d : devices)
        if (d.output && d.name == name)
            return d;
    return std::nullopt;
}

} // namespace

std::optional<float> volume(const AudioServer& server)
{
    const auto d = defaultOutput(server);
    if (!d || d->volume.isEmpty())
        return std::nullopt;
    return static_cast<float>(static_cast<double>(AudioServer::peak(d->volume)) / AudioServer::norm);
}

bool setVolume(float value, AudioServer& server, AudioServer::Done done)
{
    // A knob that hands over no number must not play at full volume.
    if (std::isnan(value))
        return false;
    const auto d = defaultOutput(server);
    if (!d || d->volume.isEmpty())
        return false;
    const float v = std::max(std::min(value, 1.0f), 0.0f);
    const auto target = static_cast<quint32>(std::lround(static_cast<double>(v) * AudioServer::norm));
    server.setDeviceVolume(true, d->name, AudioServer::scaled(d->volume, target), std::move(done));
    return true;
}

bool isMuted(const AudioServer& server)
{
    const auto d = defaultOutput(server);
    return d && d->muted;
}

bool setMuted(bool muted, AudioServer& server, AudioServer::Done done)
{
    const auto d = defaultOutput(server);
    if (!d)
        return false;
    server.setDeviceMute(true, d->name, muted, std::move(done));
    return true;
}

std::optional<QString> deviceUID(quint32 id, const AudioServer& server)
{
    const QList<AudioDevice> devices = server.devices();
    for (const AudioDevice& d : devices)
        if (d.output && d.index == id)
            return d.name;
    return std::nullopt;
}

std::optional<quint32> deviceID(const std::optional<QString>& uid, const AudioServer& server)
{
    const auto trimmed = MixerPlan::storedOutput(uid);
    if (!trimmed)
        return std::nullopt;
    const QList<AudioDevice> devices = server.devices();
    for (const AudioDevice& d : devices)
        if (d.output && d.name == *trimmed)
            return d.index;
    return std::nullopt;
}

} // namespace SystemVolume
