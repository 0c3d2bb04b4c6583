#include "platform/pulse/pulse_connection.h"

#include "platform/pulse/pulse_library.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

Q_LOGGING_CATEGORY(lcPulse, "ch.tarnwick.quellix.pulse")

namespace {

constexpr int answerLimitMs = 1000;
PulseConnection* instance = nullptr;

/// The loop lock for one scope; only ever taken on the main thread.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : m_loop(loop) { pulse().pa_threaded_mainloop_lock(m_loop); }
    ~Locked() { pulse().pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

void* idData(quint64 id) { return reinterpret_cast<void*>(static_cast<quintptr>(id)); }
quint64 dataId(void* data) { return static_cast<quint64>(reinterpret_cast<quintptr>(data)); }

} // namespace

PulseConnection& PulseConnection::shared()
{
    static auto* connection = new PulseConnection;
    return *connection;
}

PulseConnection::PulseConnection()
{
    instance = this;
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &PulseConnection::connectContext);
    // The island's sounds and the mixer make their players while the start
    // puts the first picture up: the sound module is opened (libpulse and the
    // dozen libraries it links mapped) and the loop started once the event
    // loop runs. Nothing is lost meanwhile: the context is ready only on the
    // server's answer in any case, and until then nothing is started.
    QTimer::singleShot(0, this, &PulseConnection::startLoop);
}

void PulseConnection::startLoop()
{
    // Without the module there is no sound server to talk to.
    QString why;
    if (!pulseLibrary(&why)) {
        qCWarning(lcPulse).noquote() << "sound module missing:" << why;
        return;
    }
    m_loop = pulse().pa_threaded_mainloop_new();
    if (!m_loop || pulse().pa_threaded_mainloop_start(m_loop) < 0) {
        qCWarning(lcPulse) << "sound server loop did not start";
        return;
    }
    connectContext();
}

void PulseConnection::setRetryInterval(int milliseconds)
{
    m_firstRetryMs = m_nextRetryMs = milliseconds;
}

void PulseConnection::retryLater()
{
    // Without a server nothing is gained by asking every second: the waits
    // grow, and a socket appearing meanwhile is tried at once. Where that
    // folder is watched, the timed tries only catch a server the watch cannot
    // see (a system-wide server, one named in client.conf or on the X root
    // window), so they thin out faster and further: a resting program
    // without a sound server then wakes once in its first minute and about
    // every ten minutes after, not every minute.
    watchForServer();
    m_retry->start(m_nextRetryMs);
    const int growth = m_serverFolder ? 8 : 2;
    const int cap = m_serverFolder ? maxWatchedRetryMs : maxRetryMs;
    m_nextRetryMs = std::min(m_nextRetryMs * growth, std::max(cap, m_firstRetryMs));
}

void PulseConnection::watchForServer()
{
    if (m_serverFolder || qEnvironmentVariableIsSet("PULSE_SERVER"))
        return;
    // Where libpulse looks for the session's server (PipeWire's included).
    QString folder = qEnvironmentVariable("PULSE_RUNTIME_PATH");
    if (folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return;
        folder = runtime + QStringLiteral("/pulse");
    }
    m_serverFolder = new QFileSystemWatcher(this);
    const QString parent = QFileInfo(folder).absolutePath();
    const auto look = [this, folder] {
        if (QFileInfo::exists(folder) && !m_serverFolder->directories().contains(folder))
            m_serverFolder->addPath(folder);
        if (m_retry->isActive() && QFileInfo::exists(folder + QStringLiteral("/native"))) {
            m_retry->stop();
            connectContext();
        }
    };
    connect(m_serverFolder, &QFileSystemWatcher::directoryChanged, this, look);
    if (QFileInfo::exists(parent))
        m_serverFolder->addPath(parent);
    if (QFileInfo::exists(folder))
        m_serverFolder->addPath(folder);
}

void PulseConnection::connectContext()
{
    if (!m_loop)
        return;
    Locked lock(m_loop);
    if (m_context) {
        pulse().pa_context_set_state_callback(m_context, nullptr, nullptr);
        pulse().pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pulse().pa_context_disconnect(m_context);
        pulse().pa_context_unref(m_context);
        m_context = nullptr;
    }
    ++m_generation;
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Quellix");
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "ch.tarnwick.quellix");
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "quellix");
    m_context = pulse().pa_context_new_with_proplist(pulse().pa_threaded_mainloop_get_api(m_loop), "Quellix", props);
    pulse().pa_proplist_free(props);
    if (!m_context)
        return;
    pulse().pa_context_set_state_callback(m_context, &PulseConnection::stateCallback, idData(m_generation));
    pulse().pa_context_set_subscribe_callback(m_context, &PulseConnection::subscribeCallback, idData(m_generation));
    // Never start a server of our own: the desktop's is the one that counts.
    if (pulse().pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        qCDebug(lcPulse) << "no sound server:" << pulse().pa_strerror(pulse().pa_context_errno(m_context));
        retryLater();
    }
}

void PulseConnection::stateCallback(pa_context* context, void* userdata)
{
    const quint64 generation = dataId(userdata);
    const pa_context_state_t state = pulse().pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        pa_operation* op = pulse().pa_context_subscribe(
            context,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                                | PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER),
            nullptr, nullptr);
        if (op)
            pulse().pa_operation_unref(op);
    }
    if (state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        instance->post(generation, [generation, state] { instance->contextState(generation, state); });
}

void PulseConnection::subscribeCallback(pa_context*, pa_subscription_event_type_t type, quint32 index,
                                        void* userdata)
{
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    instance->post(dataId(userdata),
                   [facility, kind, index] { Q_EMIT instance->serverEvent(facility, kind, index); });
}

void PulseConnection::contextState(quint64 generation, pa_context_state_t state)
{
    if (generation != m_generation)
        return;
    const bool ready = state == PA_CONTEXT_READY;
    if (!ready) {
        // Every awaited answer of the lost context is a failure now.
        const auto pending = std::exchange(m_pending, {});
        for (const Done& done : pending)
            if (done)
                done(false);
        retryLater();
    } else {
        m_nextRetryMs = m_firstRetryMs;
    }
    if (ready != m_ready) {
        m_ready = ready;
        qCDebug(lcPulse) << (ready ? "connected" : "connection lost");
        Q_EMIT readyChanged();
    }
}

bool PulseConnection::withContext(const std::function<void(pa_context*)>& work)
{
    if (!m_ready || !m_loop)
        return false;
    Locked lock(m_loop);
    if (!m_context || pulse().pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return false;
    work(m_context);
    return true;
}

void PulseConnection::releaseStream(pa_stream* stream)
{
    if (!stream || !m_loop)
        return;
    Locked lock(m_loop);
    pulse().pa_stream_set_read_callback(stream, nullptr, nullptr);
    pulse().pa_stream_set_write_callback(stream, nullptr, nullptr);
    pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (pulse().pa_stream_get_state(stream) == PA_STREAM_READY)
        pulse().pa_stream_disconnect(stream);
    pulse().pa_stream_unref(stream);
}

void PulseConnection::request(const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& start,
                              Done done)
{
    const quint64 id = begin(std::move(done));
    bool started = false;
    withContext([&](pa_context* c) {
        if (pa_operation* op = start(c, &PulseConnection::onSuccess, idData(id))) {
            pulse().pa_operation_unref(op);
            started = true;
        }
    });
    if (!started)
        finish(id, false);
}

quint64 PulseConnection::begin(Done done)
{
    const quint64 id = m_nextId++;
    m_pending.insert(id, std::move(done));
    QTimer::singleShot(answerLimitMs, this, [this, id] { finish(id, false); });
    return id;
}

void PulseConnection::finish(quint64 id, bool ok)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    const Done done = it.value();
    m_pending.erase(it);
    if (done)
        done(ok);
}

void PulseConnection::finishFromLoop(quint64 id, bool ok)
{
    QMetaObject::invokeMethod(this, [this, id, ok] { finish(id, ok); }, Qt::QueuedConnection);
}

void PulseConnection::onSuccess(pa_context*, int success, void* userdata)
{
    instance->finishFromLoop(dataId(userdata), success != 0);
}

void PulseConnection::post(quint64 generation, std::function<void()> f)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, f = std::move(f)] {
            if (generation == m_generation)
                f();
        },
        Qt::QueuedConnection);
}
