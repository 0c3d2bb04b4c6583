#pragma once

#include "features/agent/rules/hook_protocol.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QObject;

/// One accepted connection held open for a reply. It is answered at most
/// once and then closed; when it goes away without having answered (its last
/// owner drops it) it closes the connection without a word, so the hook
/// client prints nothing. Either way `finished` runs exactly once, which is
/// how the server's count of waiting connections is released in every case.
/// Thread-safe: send() may be called from any thread.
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
    /// True once send() ran.
    bool isDone() const;

private:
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
/// Connections are accepted on the thread "Quellix agent socket", only from
/// peers of this user; each request line is read and decoded on a worker
/// (at most 4 MiB, within 5 s); the handler then runs on the thread that
/// constructed the server. At most 32 waiting requests are held at once: a
/// further waiting request is answered "none" at once and never reaches the
/// handler.
class AgentServer final {
public:
    using Handler = std::function<void(const HookRequest& request, HookReplyFunction reply)>;

    static constexpr int backlog = 16;
    static constexpr int fileMode = 0600;
    static constexpr double readTimeout = 5.0;
    static constexpr double heldTimeout = 120.0;
    static constexpr int mostWaiting = 32;

    /// `path` is the socket file (normally Paths::dataFile("agent.sock")).
    AgentServer(const QString& path, Handler handler);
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
    /// Closes the listening socket, waits for the accept thread to end and
    /// removes the socket file when it is still the one start() created; a
    /// file that another process has put there since stays. Does nothing when
    /// not listening. Connections already accepted live on.
    void stop();

    bool isListening() const;
    /// Connections currently held open for a reply.
    int waitingCount() const;
    QString path() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_context;
};
