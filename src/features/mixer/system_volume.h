#pragma once

#include "kit/export.h"

#include "platform/audio_server.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Loudness and mute of the default output (the server's default sink), and
/// the translation between device indices and names. Reads come from the
/// server's last report (kept current by its change events); writes are
/// sent at once and answered later through `done`. Main thread only.
namespace SystemVolume {

/// The default output's volume as the percentage the server shows, 1 = 100 %
/// (louder than 100 % reads above 1); nothing without a default output.
std::optional<float> volume(const AudioServer& server);
/// Sends the volume, limited to 0…1, keeping the channels' balance. A value
/// that is not a number is refused (false, nothing sent), as is a missing
/// default output; true when sent.
bool setVolume(float value, AudioServer& server, AudioServer::Done done = {});
/// False when there is no default output.
bool isMuted(const AudioServer& server);
bool setMuted(bool muted, AudioServer& server, AudioServer::Done done = {});

/// The name of the output with that index.
std::optional<QString> deviceUID(quint32 id, const AudioServer& server);
/// The index of the present output of that name (trimmed, exact case).
std::optional<quint32> deviceID(const std::optional<QString>& uid, const AudioServer& server);

} // namespace SystemVolume

QUELLIX_EXPORT_END
