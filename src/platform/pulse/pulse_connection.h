#pragma once

#include "kit/export.h"

#include <QHash>
#include <QObject>

#include <pulse/context.h>
#include <pulse/operation.h>

#include <functional>

QUELLIX_EXPORT_BEGIN

struct pa_stream;
struct pa_threaded_mainloop;
class QTimer;
class QFileSystemWatcher;

/// The program's one libpulse connection: a threaded main loop and one
/// context, shared by everything that talks to the sound server (the mixer
/// and device stores, speech capture, key sounds, recorders). It connects on
/// first use without ever starting a server, and after the server goes away
/// (a restart, a crash) it connects again after a second, then less and less
/// often (at most a minute apart) until one answers; a server socket that
/// appears in the runtime folder meanwhile is tried at once.
///
/// Threads: libpulse calls its callbacks on the loop thread with the loop
/// lock held. Callbacks only copy what they need and hand it to the main
/// thread with post(); nothing else runs there. The main thread takes the
/// lock only to start operations (withContext, request), never to wait for
/// an answer, so the user interface never waits on the server.
///
/// Adding a stream (a record stream for speech, a playback stream for key
/// sounds): inside withContext(), create it with pa_stream_new() on the
/// context, set its callbacks (they run on the loop thread: copy the data,
/// post() the rest) and connect it. When readyChanged() reports the context
/// gone, the stream is dead: drop it (pa_stream_unref inside withContext) and
/// make it again once ready() is true after the next readyChanged(). A record
/// stream on a monitor names the monitor source (a sink's name + ".monitor")
/// as its device.
class PulseConnection final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok)>;

    /// Created on first use (main thread); lives for the whole run.
    static PulseConnection& shared();

    /// The context is connected and ready for operations. Main thread.
    bool ready() const { return m_ready; }
    /// Counts contexts: a result that belongs to an older one is stale.
    quint64 generation() const { return m_generation; }

    /// Runs `work` on the calling (main) thread with the loop lock held and
    /// the ready context. Returns false, without calling it, while no context
    /// is ready. `work` must not wait for the server.
    bool withContext(const std::function<void(pa_context*)>& work);

    /// Drops a stream under the loop lock (its callbacks cleared first), also
    /// after its context is gone, when withContext() refuses. Main thread.
    void releaseStream(pa_stream* stream);

    /// One operation with a success answer (set volume, move, set default):
    /// `start` begins it, passing `onSuccess` and the given user data as its
    /// callback; `done` runs once on the main thread with the server's answer,
    /// or false after one second without one, or at once when no context is
    /// ready or `start` returns no operation.
    void request(const std::function<pa_operation*(pa_context*, pa_context_success_cb_t, void*)>& start, Done done);

    /// Registers an answer that some loop-thread callback will give through
    /// finishFromLoop(id, ok); `done` runs once, or with false after one
    /// second. Main thread. For readers of lists, which collect on the loop
    /// thread and post their result before finishing.
    quint64 begin(Done done);
    /// Whether the answer `id` is still awaited (main thread).
    bool awaiting(quint64 id) const { return m_pending.contains(id); }
    /// Gives the answer of `id` (main thread); a late or repeated one is ignored.
    void finish(quint64 id, bool ok);
    /// From the loop thread: finish(id, ok) on the main thread.
    void finishFromLoop(quint64 id, bool ok);

    /// From the loop thread: runs `f` on the main thread, unless the context
    /// it belongs to (`generation`) was replaced meanwhile.
    void post(quint64 generation, std::function<void()> f);

    /// The loop-thread callback of request().
    static void onSuccess(pa_context* context, int success, void* userdata);

    /// First reconnect delay after a lost server (tests shorten it); each
    /// further try waits twice as long (eight times while the server's folder
    /// is watched), up to maxRetryMs (maxWatchedRetryMs while watched).
    void setRetryInterval(int milliseconds);
    static constexpr int maxRetryMs = 60000;
    static constexpr int maxWatchedRetryMs = 600000;

Q_SIGNALS:
    /// ready() changed: a new context is ready, or the current one is gone.
    void readyChanged();
    /// The server reported a change (facility and event type of libpulse's
    /// subscription mask, PA_SUBSCRIPTION_EVENT_*). Main thread.
    void serverEvent(int facility, int type, quint32 index);

private:
    PulseConnection();
    void startLoop();
    void connectContext();
    void retryLater();
    void watchForServer();
    void contextState(quint64 generation, pa_context_state_t state);
    static void stateCallback(pa_context* context, void* userdata);
    static void subscribeCallback(pa_context* context, pa_subscription_event_type_t type, quint32 index,
                                  void* userdata);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr; // guarded by the loop lock
    bool m_ready = false;
    quint64 m_generation = 0;
    quint64 m_nextId = 1;
    QHash<quint64, Done> m_pending;
    QTimer* m_retry = nullptr;
    int m_firstRetryMs = 1000;
    int m_nextRetryMs = 1000;
    QFileSystemWatcher* m_serverFolder = nullptr;
};

QUELLIX_EXPORT_END
