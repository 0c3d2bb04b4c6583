#include "platform/pulse/key_sound_stream.h"

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_library.h"

#include <pulse/stream.h>

#include <algorithm>

namespace {

/// About 10 ms of buffer: short enough to sound at once, long enough not to
/// run dry on a busy machine.
constexpr quint32 bufferBytes = KeySoundStream::sampleRate / 100 * sizeof(float);

} // namespace

KeySoundStream::KeySoundStream(PulseConnection& connection, QObject* parent) : QObject(parent), m_c(connection)
{
    connect(&m_c, &PulseConnection::readyChanged, this, [this] {
        // The context went away with its streams; a new one gets a new stream.
        m_c.withContext([this](pa_context*) { close(); });
        if (!m_c.ready())
            close();
        if (m_wanted && m_c.ready())
            open();
    });
}

KeySoundStream::~KeySoundStream()
{
    stop();
}

void KeySoundStream::setSounds(QList<QVector<float>> sounds)
{
    std::lock_guard guard(m_lock);
    m_sounds = std::move(sounds);
    for (Voice& v : m_voices)
        v = Voice();
}

void KeySoundStream::start()
{
    m_wanted = true;
    if (!m_stream)
        open();
}

void KeySoundStream::stop()
{
    m_wanted = false;
    if (!m_c.withContext([this](pa_context*) { close(); }))
        close();
}

void KeySoundStream::play(int index, float volume)
{
    if (!isPlaying())
        return;
    std::lock_guard guard(m_lock);
    if (index < 0 || index >= m_sounds.size())
        return;
    m_voices[m_next] = Voice{index, 0, std::clamp(volume, 0.0f, 1.0f)};
    m_next = (m_next + 1) % voices;
}

void KeySoundStream::open()
{
    m_c.withContext([this](pa_context* context) {
        if (m_stream)
            return;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, sampleRate, 1};
        m_stream = pulse().pa_stream_new(context, "Tastengeräusche", &spec, nullptr);
        if (!m_stream)
            return;
        pulse().pa_stream_set_write_callback(m_stream, &KeySoundStream::writeCallback, this);
        pulse().pa_stream_set_state_callback(m_stream, &KeySoundStream::stateCallback, this);
        pa_buffer_attr attr;
        attr.maxlength = quint32(-1);
        attr.tlength = bufferBytes;
        attr.prebuf = 0;
        attr.minreq = quint32(-1);
        attr.fragsize = quint32(-1);
        if (pulse().pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            pulse().pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
    });
}

void KeySoundStream::close()
{
    m_ready = false;
    if (!m_stream)
        return;
    pulse().pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    if (m_c.ready())
        pulse().pa_stream_disconnect(m_stream);
    pulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void KeySoundStream::stateCallback(pa_stream* stream, void* userdata)
{
    auto* self = static_cast<KeySoundStream*>(userdata);
    const bool ready = pulse().pa_stream_get_state(stream) == PA_STREAM_READY;
    self->m_c.post(self->m_c.generation(), [self, ready] { self->m_ready = ready && self->m_stream; });
}

void KeySoundStream::writeCallback(pa_stream* stream, size_t bytes, void* userdata)
{
    // The loop thread: mix what the voices still have, silence otherwise.
    auto* self = static_cast<KeySoundStream*>(userdata);
    void* data = nullptr;
    if (pulse().pa_stream_begin_write(stream, &data, &bytes) < 0 || !data)
        return;
    auto* out = static_cast<float*>(data);
    const size_t frames = bytes / sizeof(float);
    std::fill(out, out + frames, 0.0f);
    {
        std::lock_guard guard(self->m_lock);
        for (Voice& v : self->m_voices) {
            if (v.sound < 0)
                continue;
            const QVector<float>& s = self->m_sounds.at(v.sound);
            const qsizetype n = std::min<qsizetype>(qsizetype(frames), s.size() - v.position);
            for (qsizetype i = 0; i < n; ++i)
                out[i] += s[v.position + i] * v.volume;
            v.position += n;
            if (v.position >= s.size())
                v = Voice();
        }
    }
    for (size_t i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    pulse().pa_stream_write(stream, data, frames * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
}
