#include "platform/pulse/pulse_audio_server.h"

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_library.h"

#include <QTimer>

#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <memory>

namespace {

QVector<quint32> channels(const pa_cvolume& v)
{
    QVector<quint32> out;
    out.reserve(v.channels);
    for (int i = 0; i < v.channels; ++i)
        out << v.values[i];
    return out;
}

pa_cvolume cvolume(const QVector<quint32>& volume)
{
    pa_cvolume v{};
    v.channels = static_cast<quint8>(std::min<qsizetype>(volume.size(), PA_CHANNELS_MAX));
    for (int i = 0; i < v.channels; ++i)
        v.values[i] = std::min<quint32>(volume[i], PA_VOLUME_MAX);
    return v;
}

QString prop(const pa_proplist* p, const char* key)
{
    const char* value = p ? pulse().pa_proplist_gets(p, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

AudioDevice device(quint32 index, const char* name, const char* description, bool output, bool monitor,
                   const pa_cvolume& volume, int mute)
{
    AudioDevice d;
    d.index = index;
    d.name = QString::fromUtf8(name ? name : "");
    d.description = QString::fromUtf8(description ? description : "");
    d.output = output;
    d.monitor = monitor;
    d.volume = channels(volume);
    d.muted = mute != 0;
    return d;
}

AudioDevice sinkDevice(const pa_sink_info& i)
{
    return device(i.index, i.name, i.description, true, false, i.volume, i.mute);
}

AudioDevice sourceDevice(const pa_source_info& i)
{
    return device(i.index, i.name, i.description, false, i.monitor_of_sink != PA_INVALID_INDEX, i.volume, i.mute);
}

AudioStream sinkInputStream(const pa_sink_input_info& i)
{
    AudioStream s;
    s.index = i.index;
    s.pid = prop(i.proplist, PA_PROP_APPLICATION_PROCESS_ID).toInt();
    s.appName = prop(i.proplist, PA_PROP_APPLICATION_NAME);
    s.binary = prop(i.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    s.appId = prop(i.proplist, "pipewire.access.portal.app_id");
    if (s.appId.isEmpty())
        s.appId = prop(i.proplist, PA_PROP_APPLICATION_ID);
    s.iconName = prop(i.proplist, PA_PROP_APPLICATION_ICON_NAME);
    s.sink = i.sink;
    s.volume = channels(i.volume);
    s.corked = i.corked != 0;
    s.ours = s.pid == static_cast<qint32>(::getpid());
    return s;
}

/// What a list reader collects on the loop thread.
template <class T>
struct Collected {
    PulseConnection* connection = nullptr;
    quint64 id = 0;
    quint64 generation = 0;
    std::function<void(const QList<T>&)> apply;
    QList<T> items;

    /// Hands the list to the main thread at the end (eol > 0) or on error.
    /// The main thread's half owns the collector from then on, so that it
    /// goes also where that half never runs (a replaced context, the end of
    /// the program with the answer still queued).
    void end(int eol)
    {
        const bool ok = eol > 0;
        QList<T> list = std::move(items);
        std::shared_ptr<Collected> self(this);
        connection->post(generation, [self, ok, list = std::move(list)] {
            if (ok && self->connection->awaiting(self->id))
                self->apply(list);
            self->connection->finish(self->id, ok);
        });
    }
};

/// The loop-thread callback of a list read: one `item` per entry, then the
/// list handed on at the end.
template <class T, class Info, T (*item)(const Info&)>
void collect(pa_context*, const Info* i, int eol, void* data)
{
    auto* collected = static_cast<Collected<T>*>(data);
    if (eol != 0)
        return collected->end(eol);
    collected->items << item(*i);
}

/// Starts reading one of the server's lists: `start` asks for it, with a
/// collector as its callback's data; `apply` takes the list on the main
/// thread, and `answer` is told how the read went.
template <class T, class Start>
void readList(PulseConnection& connection, quint64 generation, const PulseConnection::Done& answer,
              std::function<void(const QList<T>&)> apply, Start start)
{
    auto* col = new Collected<T>{&connection, connection.begin(answer), generation, std::move(apply), {}};
    if (!connection.withContext([col, &start](pa_context* c) {
            if (pa_operation* op = start(c, col))
                pulse().pa_operation_unref(op);
        })) {
        connection.finish(col->id, false);
        delete col;
    }
}

} // namespace

PulseAudioServer::PulseAudioServer(PulseConnection& connection) : m_c(connection)
{
    connect(&m_c, &PulseConnection::readyChanged, this, &PulseAudioServer::connectionChanged);
    connect(&m_c, &PulseConnection::serverEvent, this, [this](int facility, int, quint32) {
        switch (facility) {
        case PA_SUBSCRIPTION_EVENT_SINK: readLater(sinks); break;
        case PA_SUBSCRIPTION_EVENT_SOURCE: readLater(sources); break;
        case PA_SUBSCRIPTION_EVENT_SINK_INPUT: readLater(sinkInputs); break;
        case PA_SUBSCRIPTION_EVENT_SERVER: readLater(serverInfo); break;
        default: break;
        }
    });
    connectionChanged();
}

QList<AudioDevice> PulseAudioServer::devices() const
{
    return m_sinks + m_sources;
}

void PulseAudioServer::connectionChanged()
{
    if (m_c.ready()) {
        read(all, {});
        return;
    }
    m_streams.clear();
    m_sinks.clear();
    m_sources.clear();
    m_defaultSink.clear();
    m_defaultSource.clear();
    setConnected(false);
    Q_EMIT changed();
}

void PulseAudioServer::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged();
    Q_EMIT changed();
}

void PulseAudioServer::readLater(int lists)
{
    m_dirty |= lists;
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_readScheduled = false;
        read(std::exchange(m_dirty, 0), {});
    });
}

void PulseAudioServer::refresh(Done done)
{
    read(all, std::move(done));
}

void PulseAudioServer::read(int lists, Done done)
{
    const int reads = std::popcount(unsigned(lists & all));
    if (reads == 0 || !m_c.ready()) {
        if (done)
            done(false);
        return;
    }
    const quint64 generation = m_c.generation();
    const Done answer = roundAnswer(reads, std::move(done));
    if (lists & serverInfo)
        readServerInfo(generation, answer);
    if (lists & sinks)
        readList<AudioDevice>(m_c, generation, answer, [this](const QList<AudioDevice>& l) { m_sinks = l; },
                              [](pa_context* c, void* collected) {
                                  return pulse().pa_context_get_sink_info_list(
                                      c, collect<AudioDevice, pa_sink_info, sinkDevice>, collected);
                              });
    if (lists & sources)
        readList<AudioDevice>(m_c, generation, answer, [this](const QList<AudioDevice>& l) { m_sources = l; },
                              [](pa_context* c, void* collected) {
                                  return pulse().pa_context_get_source_info_list(
                                      c, collect<AudioDevice, pa_source_info, sourceDevice>, collected);
                              });
    if (lists & sinkInputs)
        readList<AudioStream>(m_c, generation, answer, [this](const QList<AudioStream>& l) { m_streams = l; },
                              [](pa_context* c, void* collected) {
                                  return pulse().pa_context_get_sink_input_info_list(
                                      c, collect<AudioStream, pa_sink_input_info, sinkInputStream>, collected);
                              });
}

PulseConnection::Done PulseAudioServer::roundAnswer(int reads, Done done)
{
    struct Round {
        int left = 0;
        bool ok = true;
        Done done;
    };
    auto round = std::make_shared<Round>(Round{reads, true, std::move(done)});
    return [this, round](bool ok) {
        round->ok = round->ok && ok;
        if (--round->left > 0)
            return;
        if (round->ok && m_c.ready())
            setConnected(true);
        Q_EMIT changed();
        if (round->done)
            round->done(round->ok);
    };
}

void PulseAudioServer::readServerInfo(quint64 generation, const Done& answer)
{
    struct Info {
        PulseConnection* c;
        quint64 id, generation;
        PulseAudioServer* self;
    };
    auto* info = new Info{&m_c, m_c.begin(answer), generation, this};
    const bool started = m_c.withContext([info](pa_context* c) {
        auto cb = [](pa_context*, const pa_server_info* i, void* data) {
            // Owned by the main thread's half from here on, as a collector.
            const std::shared_ptr<Info> in(static_cast<Info*>(data));
            const QString sink = QString::fromUtf8(i && i->default_sink_name ? i->default_sink_name : "");
            const QString source = QString::fromUtf8(i && i->default_source_name ? i->default_source_name : "");
            const bool ok = i != nullptr;
            in->c->post(in->generation, [in, sink, source, ok] {
                if (ok && in->c->awaiting(in->id)) {
                    in->self->m_defaultSink = sink;
                    in->self->m_defaultSource = source;
                }
                in->c->finish(in->id, ok);
            });
        };
        if (pa_operation* op = pulse().pa_context_get_server_info(c, cb, info))
            pulse().pa_operation_unref(op);
    });
    if (!started) {
        m_c.finish(info->id, false);
        delete info;
    }
}

void PulseAudioServer::setStreamGain(quint32 stream, float gain, Done done)
{
    const auto found = std::find_if(m_streams.cbegin(), m_streams.cend(),
                                    [stream](const AudioStream& s) { return s.index == stream; });
    const int count = found != m_streams.cend() && !found->volume.isEmpty() ? found->volume.size() : 2;
    // Without a server (nor, maybe, its module) the request fails at once.
    const quint32 step = m_c.ready() ? pulse().pa_sw_volume_from_linear(std::max(0.0, static_cast<double>(gain))) : 0;
    setStreamVolume(stream, QVector<quint32>(count, step), std::move(done));
}

void PulseAudioServer::setStreamVolume(quint32 stream, const QVector<quint32>& volume, Done done)
{
    const pa_cvolume v = cvolume(volume);
    m_c.request([stream, v](pa_context* c, pa_context_success_cb_t cb, void* data) {
        return pulse().pa_context_set_sink_input_volume(c, stream, &v, cb, data);
    }, std::move(done));
}

void PulseAudioServer::moveStream(quint32 stream, const QString& sinkName, Done done)
{
    const QByteArray name = sinkName.toUtf8();
    m_c.request([stream, name](pa_context* c, pa_context_success_cb_t cb, void* data) {
        return pulse().pa_context_move_sink_input_by_name(c, stream, name.constData(), cb, data);
    }, std::move(done));
}

void PulseAudioServer::setDeviceVolume(bool output, const QString& name, const QVector<quint32>& volume, Done done)
{
    const pa_cvolume v = cvolume(volume);
    const QByteArray n = name.toUtf8();
    m_c.request([output, n, v](pa_context* c, pa_context_success_cb_t cb, void* data) {
        return output ? pulse().pa_context_set_sink_volume_by_name(c, n.constData(), &v, cb, data)
                      : pulse().pa_context_set_source_volume_by_name(c, n.constData(), &v, cb, data);
    }, std::move(done));
}

void PulseAudioServer::setDeviceMute(bool output, const QString& name, bool muted, Done done)
{
    const QByteArray n = name.toUtf8();
    m_c.request([output, n, muted](pa_context* c, pa_context_success_cb_t cb, void* data) {
        return output ? pulse().pa_context_set_sink_mute_by_name(c, n.constData(), muted, cb, data)
                      : pulse().pa_context_set_source_mute_by_name(c, n.constData(), muted, cb, data);
    }, std::move(done));
}

void PulseAudioServer::setDefault(bool output, const QString& name, Done done)
{
    const QByteArray n = name.toUtf8();
    m_c.request([output, n](pa_context* c, pa_context_success_cb_t cb, void* data) {
        return output ? pulse().pa_context_set_default_sink(c, n.constData(), cb, data)
                      : pulse().pa_context_set_default_source(c, n.constData(), cb, data);
    }, std::move(done));
}

AudioServer& AudioServer::shared()
{
    static auto* server = new PulseAudioServer(PulseConnection::shared());
    return *server;
}
