#include "features/mixer/stream_control.h"

#include "features/mixer/rules/mixer_plan.h"
#include "features/mixer/stream_originals.h"
#include "platform/audio_server.h"

#include <QPointer>

namespace {

QString sinkName(const QList<AudioDevice>& devices, quint32 index)
{
    for (const AudioDevice& d : devices)
        if (d.output && d.index == index)
            return d.name;
    return {};
}

bool hasSink(const QList<AudioDevice>& devices, const QString& name)
{
    return std::any_of(devices.begin(), devices.end(),
                       [&name](const AudioDevice& d) { return d.output && d.name == name; });
}

} // namespace

StreamControl::StreamControl(AudioServer& server, StreamOriginals& originals, const QList<quint32>& streams,
                             float gain, const std::optional<QString>& outputUID, std::function<void()> failed)
    : m_server(server), m_originals(originals), m_streams(streams), m_routed(MixerPlan::storedOutput(outputUID)),
      m_gain(MixerPlan::clampedGain(gain)), m_failed(std::move(failed))
{
    const QList<AudioStream> all = m_server.streams();
    const QList<AudioDevice> devices = m_server.devices();
    for (const AudioStream& s : all) {
        if (!m_streams.contains(s.index))
            continue;
        m_originals.keep({s.index, s.pid, sinkName(devices, s.sink), s.volume});
    }
    const bool move = m_routed && hasSink(devices, *m_routed);
    for (quint32 stream : std::as_const(m_streams)) {
        QPointer<StreamControl> self(this);
        m_server.setStreamGain(stream, m_gain, [self](bool ok) {
            if (self)
                self->answer(ok);
        });
        if (move)
            m_server.moveStream(stream, *m_routed, [self](bool ok) {
                if (self)
                    self->answer(ok);
            });
    }
}

StreamControl::~StreamControl()
{
    stop();
}

void StreamControl::answer(bool ok)
{
    if (ok || m_reported || m_stopped)
        return;
    m_reported = true;
    if (m_failed)
        m_failed();
}

void StreamControl::setGain(float gain)
{
    m_gain = MixerPlan::clampedGain(gain);
    if (m_stopped)
        return;
    QPointer<StreamControl> self(this);
    for (quint32 stream : std::as_const(m_streams))
        m_server.setStreamGain(stream, m_gain, [self](bool ok) {
            if (self)
                self->answer(ok);
        });
}

void StreamControl::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    const QList<AudioStream> all = m_server.streams();
    QList<quint32> putBack;
    for (quint32 stream : std::as_const(m_streams)) {
        const auto original = m_originals.of(stream);
        const bool present = std::any_of(all.begin(), all.end(), [stream](const AudioStream& s) {
            return s.index == stream;
        });
        if (original && present) {
            m_server.setStreamVolume(stream, original->volume, {});
            if (!original->sink.isEmpty())
                m_server.moveStream(stream, original->sink, {});
            putBack << stream;
        } else {
            m_originals.forget(stream);
        }
    }
    m_originals.release(putBack, m_server);
}
