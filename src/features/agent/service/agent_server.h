#pragma once

#include "kit/export.h"

#include "core/line_intake.h"
#include "features/agent/rules/hook_protocol.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

QUELLIX_EXPORT_BEGIN

class QObject;

/// One accepted connection held open for a reply. It is answered at most
/// once and then closed; when it goes away without having answered (its last
/// owner drops it, or its client hung up first) it closes the connection
/// without a word, so the hook client prints nothing. Either way `finished`
/// runs exactly once, which is how the server's count of waiting connections
/// is released in every case. Thread-safe: send() may be called from any
/// thread.
class ReplyOnce final {
public:
    /// Takes ownership of the descriptor.
    ReplyOnce(int fd, std::function<void()> finished);
    ~ReplyOnce();
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;

    /// Writes the reply line and closes the connection, the first time only;
    /// later calls do nothing. True when the line was written whole (the
    /// client may still be gone; then it was too late for anything).
    bool send(const HookReply& reply);
    /// Gives the call up without a reply (its client is gone); true when it
    /// had not been answered yet.
    bool abandon();
    /// True once send() or abandon() ran.
    bool isDone() const;

private:
    bool finish(const HookReply* reply);

    int m_fd;
    bool m_done = false;
    mutable std::mutex m_lock;
    std::function<void()> m_finished;
};

/// Answers one hook call. For a waiting request it sends on that call's
/// ReplyOnce (any thread, the first call only counts); dropping every copy
/// without calling it gives the call up and frees its slot. For a request
/// that does not wait it does nothing. The result says whether the reply
/// line reached the client's connection.
using HookReplyFunction = std::function<bool(const HookReply&)>;

/// The application's end of the agent socket: a Unix-domain stream socket
/// file on which hook clients deliver one HookRequest line each.
///
/// Threads: construct, start(), stop() and destroy it on the main thread.
/// One thread, "Quellix agent socket", accepts connections (only from peers
/// of this user) and reads every request line in one poll loop, each
/// connection with its own 5 s deadline and 4 MiB limit: a client that says
/// nothing costs a descriptor, never a thread, and at most 128 connections are
/// read at once (a further one pushes out the one that has stalled longest,
/// once it has sent nothing new for a tenth of a second; see LineIntake), so
/// idle or slow clients cannot take the program's descriptors or its hooks'
/// places. The handlers run on the thread
/// that constructed the server. At most 32 waiting requests are held at
/// once, each with an id of its own: a further waiting request is answered
/// "none" at once and never reaches the handler. The loop also watches the
/// held connections, so a client that hangs up before its answer is noticed
/// at once, and the socket file, so a file removed or replaced while the
/// program runs is bound again.
class AgentServer final {
public:
    using Handler = std::function<void(const HookRequest& request, HookReplyFunction reply)>;
    /// The client of a held request hung up before it was answered (killed,
    /// timed out, answered in its terminal); its reply function does nothing
    /// any more. Called after that request's handler call.
    using GoneHandler = std::function<void(const QString& requestID)>;
    /// The socket file was removed or replaced and could not be taken back:
    /// the server no longer listens (connections already held live on).
    using LostHandler = std::function<void()>;

    static constexpr int fileMode = 0600;
    static constexpr double readTimeout = 5.0;
    static constexpr double heldTimeout = 120.0;
    static constexpr int mostWaiting = 32;
    /// Connections whose request line is still being read.
    static constexpr int mostReading = 128;
    /// How long a connection that has sent nothing new is safe from being
    /// pushed out by newcomers: a hook client writes its whole line right
    /// after connecting, so only one held up in between needs it.
    static constexpr double pushOutGrace = 0.1;
    /// The rules its connections are read under.
    static LineIntake::Limits intakeLimits();

    /// `path` is the socket file (normally Paths::dataFile("agent.sock")).
    AgentServer(const QString& path, Handler handler, GoneHandler gone = {}, LostHandler lost = {});
    /// Stops listening. Requests still queued for the handler are dropped
    /// (their connections close); replies already handed out stay valid.
    ~AgentServer();
    AgentServer(const AgentServer&) = delete;
    AgentServer& operator=(const AgentServer&) = delete;

    /// Listens on the path, replacing a stale socket file left there. True
    /// when listening (also when it already was); false for a path longer than
    /// 103 bytes (no file is created), when a server of another process
    /// answers on the path (its socket stays), or when the socket cannot be
    /// set up.
    bool start();
    /// Listens on `path` before the program is up, with the same checks as
    /// start(): the kernel queues the connections of hook clients that come
    /// meanwhile, and the first server started on that path takes the socket
    /// over and serves them. Call once, before any server runs, on the main
    /// thread. True when listening.
    static bool listenEarly(const QString& path);
    /// Closes a socket of listenEarly() that no server took over (the agent
    /// is off) and removes its file; queued clients see the connection end
    /// without a word. Does nothing otherwise.
    static void releaseEarly();
    /// Closes the listening socket, waits for the loop thread to end and
    /// removes the socket file when it is still the one this server bound; a
    /// file that another process has put there since stays. Does nothing when
    /// not running. Connections already held live on, unwatched.
    void stop();

    bool isListening() const;
    /// Connections currently held open for a reply.
    int waitingCount() const;
    /// Connections accepted whose request line is still being read.
    int readingCount() const;
    QString path() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_context;
};

QUELLIX_EXPORT_END
