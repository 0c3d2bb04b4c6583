#include "platform/pulse/pulse_capture.h"

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_library.h"
#include "platform/steady_ticks.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <time.h>

Q_LOGGING_CATEGORY(lcCapture, "ch.tarnwick.quellix.pulse.capture")

/// What the loop-thread callbacks know of their capture: the take they belong
/// to and a guarded way back. Lives as long as its stream.
struct PulseCapture::Tap {
    QPointer<PulseCapture> owner;
    quint64 take = 0;
    quint64 generation = 0;
    int frameBytes = 2;
    int rate = 16000;
    QByteArray rest;
    AudioCapture::Stamped stamped;
    bool anchored = false;
    qint64 anchorNs = 0;
    qint64 framesSinceAnchor = 0;

    void hand(std::function<void(PulseCapture&)> f) const
    {
        PulseConnection::shared().post(generation, [owner = owner, take = take, f = std::move(f)] {
            if (owner && owner->m_take == take && owner->m_running)
                f(*owner);
        });
    }

    static void read(pa_stream* stream, size_t, void* userdata)
    {
        auto* tap = static_cast<Tap*>(userdata);
        const qint64 now = SteadyTicks::nowNs();
        // Before anything is read, the latency is how long ago the first
        // unread frame was captured.
        pa_usec_t latency = 0;
        int negative = 0;
        const bool timed = tap->stamped && pulse().pa_stream_get_latency(stream, &latency, &negative) == 0;
        QByteArray pcm = std::exchange(tap->rest, {});
        const void* data = nullptr;
        size_t bytes = 0;
        while (pulse().pa_stream_readable_size(stream) > 0) {
            if (pulse().pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                break;
            if (data)
                pcm.append(static_cast<const char*>(data), qsizetype(bytes));
            else
                pcm.append(qsizetype(bytes), '\0'); // a hole: silence
            pulse().pa_stream_drop(stream);
        }
        const qsizetype whole = pcm.size() - pcm.size() % tap->frameBytes;
        tap->rest = pcm.mid(whole);
        pcm.truncate(whole);
        if (tap->stamped) {
            if (pcm.isEmpty())
                return;
            tap->stamp(pcm, timed ? (negative ? 0 : qint64(latency) * 1000) : -1, now);
            return;
        }
        if (!pcm.isEmpty())
            tap->hand([pcm](PulseCapture& capture) { Q_EMIT capture.samples(pcm); });
    }

    /// Stamps follow the sound's own sample count from an anchor, so the
    /// jitter of each delivery does not reach them; the anchor moves only
    /// when the measured time strays by more than 100 ms (a hole, a slow
    /// device clock). `latencyNs` is the age of the first unread frame, or
    /// negative when the server has not said yet (then the piece is taken
    /// to end now).
    void stamp(const QByteArray& pcm, qint64 latencyNs, qint64 now)
    {
        constexpr qint64 second = 1000000000;
        const qint64 count = pcm.size() / frameBytes;
        const qint64 lag = latencyNs < 0 ? count * second / rate : latencyNs;
        const qint64 measured = now - lag;
        const qint64 expected = anchorNs + framesSinceAnchor * second / rate;
        if (!anchored || qAbs(measured - expected) > 100 * 1000000LL) {
            anchored = true;
            anchorNs = measured;
            framesSinceAnchor = 0;
        }
        stamped(pcm.constData(), pcm.size(), anchorNs + framesSinceAnchor * second / rate);
        framesSinceAnchor += count;
    }

    static void state(pa_stream* stream, void* userdata)
    {
        const pa_stream_state_t now = pulse().pa_stream_get_state(stream);
        if (now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED)
            static_cast<Tap*>(userdata)->hand([](PulseCapture& capture) { capture.lost(); });
    }
};

std::unique_ptr<AudioCapture> AudioCapture::create(Source source)
{
    return std::make_unique<PulseCapture>(source);
}

PulseCapture::PulseCapture(Source source)
    : m_source(source)
{
}

PulseCapture::~PulseCapture()
{
    release();
}

QString PulseCapture::failureText(Source source)
{
    return source == Source::microphone ? QStringLiteral("Das Mikrofon lässt sich gerade nicht aufnehmen.")
                                        : QStringLiteral("Der Ton des Computers lässt sich gerade nicht aufnehmen.");
}

void PulseCapture::start(const Format& format)
{
    release();
    m_format = format;
    m_running = true;
    ++m_take;
    PulseConnection& connection = PulseConnection::shared();
    if (connection.ready()) {
        open();
        return;
    }
    // The connection is made on first use: wait a moment for the server.
    m_wait = new QTimer(this);
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, [this] {
        qCDebug(lcCapture) << "no sound server answered";
        lost();
    });
    m_wait->start(connectMs);
    m_readyWatch = connect(&connection, &PulseConnection::readyChanged, this, [this] {
        if (PulseConnection::shared().ready() && !m_stream)
            open();
    });
}

void PulseCapture::open()
{
    if (m_wait) {
        m_wait->deleteLater();
        m_wait = nullptr;
    }
    PulseConnection& connection = PulseConnection::shared();
    QObject::disconnect(m_readyWatch);
    // From here on a lost server ends the take.
    m_readyWatch = connect(&connection, &PulseConnection::readyChanged, this, [this] {
        if (!PulseConnection::shared().ready())
            lost();
    });
    if (m_source == Source::microphone) {
        record("@DEFAULT_SOURCE@");
        return;
    }
    // The default sink's monitor by its name: a server that speaks the
    // protocol on PipeWire's behalf takes "@DEFAULT_MONITOR@" for the default
    // source, and the computer's sound would be the microphone's.
    struct Asked {
        QPointer<PulseCapture> owner;
        quint64 take;
        quint64 generation;
    };
    auto* asked = new Asked{this, m_take, connection.generation()};
    bool sent = false;
    connection.withContext([&](pa_context* context) {
        auto answer = [](pa_context*, const pa_server_info* info, void* data) {
            const std::unique_ptr<Asked> a(static_cast<Asked*>(data));
            const QByteArray sink = info && info->default_sink_name ? QByteArray(info->default_sink_name) : QByteArray();
            PulseConnection::shared().post(a->generation, [owner = a->owner, take = a->take, sink] {
                if (owner && owner->m_take == take && owner->m_running && !owner->m_stream)
                    owner->record(sink.isEmpty() ? QByteArray("@DEFAULT_MONITOR@") : sink + ".monitor");
            });
        };
        if (pa_operation* op = pulse().pa_context_get_server_info(context, answer, asked)) {
            pulse().pa_operation_unref(op);
            sent = true;
        }
    });
    if (!sent) {
        delete asked;
        failSoon();
    }
}

void PulseCapture::record(const QByteArray& device)
{
    PulseConnection& connection = PulseConnection::shared();
    const quint64 take = m_take;
    bool made = false;
    connection.withContext([&](pa_context* context) {
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = quint32(qBound(8000, m_format.sampleRate, 192000));
        spec.channels = quint8(qBound(1, m_format.channels, 8));
        const char* name = m_source == Source::microphone ? "Quellix Spracheingabe" : "Quellix Tonaufnahme";
        pa_stream* stream = pulse().pa_stream_new(context, name, &spec, nullptr);
        if (!stream)
            return;
        auto* tap = new Tap;
        tap->owner = this;
        tap->take = take;
        tap->generation = connection.generation();
        tap->frameBytes = 2 * spec.channels;
        tap->rate = int(spec.rate);
        tap->stamped = m_stamped;
        pulse().pa_stream_set_read_callback(stream, &Tap::read, tap);
        pulse().pa_stream_set_state_callback(stream, &Tap::state, tap);
        pa_buffer_attr attr{};
        attr.maxlength = quint32(-1);
        attr.fragsize = quint32(pulse().pa_usec_to_bytes((m_stamped ? 20 : 100) * 1000, &spec));
        const auto flags = pa_stream_flags_t(
            PA_STREAM_ADJUST_LATENCY | (m_stamped ? PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE : 0));
        if (pulse().pa_stream_connect_record(stream, device.constData(), &attr, flags) < 0) {
            pulse().pa_stream_set_read_callback(stream, nullptr, nullptr);
            pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
            pulse().pa_stream_unref(stream);
            delete tap;
            return;
        }
        m_stream = stream;
        m_tap = tap;
        made = true;
    });
    if (!made)
        failSoon();
}

void PulseCapture::failSoon()
{
    qCDebug(lcCapture) << "record stream did not open";
    // Reported after start() returns, as a server answer would come.
    QTimer::singleShot(0, this, [this, take = m_take] {
        if (m_take == take && m_running)
            lost();
    });
}

void PulseCapture::lost()
{
    if (!m_running)
        return;
    release();
    Q_EMIT failed(failureText(m_source));
}

void PulseCapture::stop()
{
    release();
}

void PulseCapture::release()
{
    m_running = false;
    QObject::disconnect(m_readyWatch);
    if (m_wait) {
        m_wait->deleteLater();
        m_wait = nullptr;
    }
    pa_stream* stream = std::exchange(m_stream, nullptr);
    Tap* tap = std::exchange(m_tap, nullptr);
    if (!stream)
        return;
    PulseConnection::shared().releaseStream(stream);
    delete tap;
}
