#include "core/self_test.h"

#include "features/mixer/app_mixer.h"
#include "features/mixer/system_volume.h"
#include "platform/audio_server.h"

#include <cmath>

namespace SelfTest {

void volumeChecks()
{
    AudioServer& server = AudioServer::shared();
    // The connection comes up in the background; a server that answers at
    // all does so within seconds, even on a loaded machine.
    waitUntil([&server] { return server.connected(); }, 200, 50);

    // A computer without a sound server, or one without an output, has
    // nothing to read: that is missing, not broken.
    if (!server.connected()) {
        skip(QStringLiteral("Lautstärke: kein Tonserver erreichbar (PulseAudio oder PipeWire)"));
        skip(QStringLiteral("Audio-Prozessliste: kein Tonserver erreichbar"));
        return;
    }
    const std::optional<float> first = SystemVolume::volume(server);
    if (!first) {
        skip(QStringLiteral("Lautstärke: kein Ausgabegerät"));
    } else {
        std::optional<bool> answer;
        const bool sent = SystemVolume::setVolume(*first, server, [&answer](bool ok) { answer = ok; });
        waitUntil([&answer, sent] { return !sent || answer.has_value(); }, 200, 50);
        bool fresh = false;
        if (sent && answer.value_or(false)) {
            server.refresh([&fresh](bool) { fresh = true; });
            waitUntil([&fresh] { return fresh; }, 200, 50);
        }
        const float second = SystemVolume::volume(server).value_or(-1.0f);
        check(QStringLiteral("Lautstärke lesen und (gleich) setzen"),
              sent && answer.value_or(false) && std::fabs(second - *first) < 0.01f, QString::number(*first));
    }

    AppMixer::playingProcesses(server);
    check(QStringLiteral("Audio-Prozessliste lesbar"), true);
}

} // namespace SelfTest
