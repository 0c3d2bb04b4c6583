#include "platform/pulse/pulse_playback.h"

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_library.h"

#include <pulse/proplist.h>

#include <algorithm>

namespace {

void unrefOperation(pa_operation* op)
{
    if (op)
        pulse().pa_operation_unref(op);
}

} // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::create(int sampleRate, const QString& name)
{
    return std::make_unique<PulsePlayback>(PulseConnection::shared(), sampleRate, name);
}

PulsePlayback::PulsePlayback(PulseConnection& connection, int sampleRate, QString name)
    : m_c(connection), m_rate(sampleRate), m_name(std::move(name))
{
}

PulsePlayback::~PulsePlayback()
{
    stop();
}

void PulsePlayback::prepare()
{
    m_c.withContext([this](pa_context* context) { open(context); });
}

void PulsePlayback::play(const QList<float>& samples, float volume)
{
    QByteArray bytes(qsizetype(samples.size() * sizeof(float)), Qt::Uninitialized);
    auto* out = reinterpret_cast<float*>(bytes.data());
    for (qsizetype i = 0; i < samples.size(); ++i)
        out[i] = samples[i] * volume;
    m_c.withContext([this, &bytes](pa_context* context) {
        open(context);
        if (!m_stream)
            return;
        m_pending = bytes;
        if (pulse().pa_stream_get_state(m_stream) == PA_STREAM_READY)
            start();
        else
            m_waiting = true;
    });
}

void PulsePlayback::stop()
{
    m_c.withContext([this](pa_context*) { close(); });
}

void PulsePlayback::open(pa_context* context)
{
    // A stream of an earlier context (the server went away) or one that
    // failed is dead: make a new one.
    if (m_stream && (m_generation != m_c.generation() || !PA_STREAM_IS_GOOD(pulse().pa_stream_get_state(m_stream))))
        close();
    if (m_stream)
        return;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(m_rate), 1};
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    m_stream = pulse().pa_stream_new_with_proplist(context, m_name.toUtf8().constData(), &spec, nullptr, props);
    pulse().pa_proplist_free(props);
    if (!m_stream)
        return;
    m_generation = m_c.generation();
    pulse().pa_stream_set_state_callback(m_stream, &PulsePlayback::stateCallback, this);
    pulse().pa_stream_set_write_callback(m_stream, &PulsePlayback::writeCallback, this);
    // Half a second of room holds every sound at once; no pre-buffering, so
    // a sound starts the moment it is written.
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(m_rate / 2 * sizeof(float));
    attr.prebuf = 0;
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    if (pulse().pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_START_CORKED, nullptr, nullptr) < 0)
        close();
}

void PulsePlayback::close()
{
    m_pending.clear();
    m_waiting = false;
    if (m_drain) {
        pulse().pa_operation_cancel(m_drain);
        pulse().pa_operation_unref(m_drain);
        m_drain = nullptr;
    }
    if (!m_stream)
        return;
    pulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pulse().pa_stream_get_state(m_stream)))
        pulse().pa_stream_disconnect(m_stream);
    pulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulsePlayback::start()
{
    m_waiting = false;
    if (m_drain) {
        pulse().pa_operation_cancel(m_drain);
        pulse().pa_operation_unref(m_drain);
        m_drain = nullptr;
    }
    // The new sound replaces what is still queued of the last one.
    unrefOperation(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
    unrefOperation(pulse().pa_stream_cork(m_stream, 0, nullptr, nullptr));
    writeWhatFits();
}

void PulsePlayback::writeWhatFits()
{
    if (!m_stream || m_pending.isEmpty())
        return;
    const size_t room = pulse().pa_stream_writable_size(m_stream);
    if (room == size_t(-1))
        return;
    const size_t frame = sizeof(float);
    const size_t n = std::min(size_t(m_pending.size()), room - room % frame);
    if (n > 0) {
        if (pulse().pa_stream_write(m_stream, m_pending.constData(), n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            m_pending.clear();
            return;
        }
        m_pending.remove(0, qsizetype(n));
    }
    // All written: cork again once the server has played it out.
    if (m_pending.isEmpty() && !m_drain)
        m_drain = pulse().pa_stream_drain(m_stream, &PulsePlayback::drainCallback, this);
}

void PulsePlayback::stateCallback(pa_stream* stream, void* userdata)
{
    auto* self = static_cast<PulsePlayback*>(userdata);
    if (stream == self->m_stream && pulse().pa_stream_get_state(stream) == PA_STREAM_READY && self->m_waiting)
        self->start();
}

void PulsePlayback::writeCallback(pa_stream* stream, size_t, void* userdata)
{
    auto* self = static_cast<PulsePlayback*>(userdata);
    if (stream == self->m_stream)
        self->writeWhatFits();
}

void PulsePlayback::drainCallback(pa_stream* stream, int, void* userdata)
{
    auto* self = static_cast<PulsePlayback*>(userdata);
    if (stream != self->m_stream || !self->m_drain)
        return;
    pulse().pa_operation_unref(self->m_drain);
    self->m_drain = nullptr;
    unrefOperation(pulse().pa_stream_cork(stream, 1, nullptr, nullptr));
}
