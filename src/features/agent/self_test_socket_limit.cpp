#include "core/self_test.h"

#include "core/paths.h"
#include "core/unix_socket.h"
#include "features/agent/service/agent_server.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace SelfTest {

namespace {

/// The reply functions the test's server was handed; never answered until the
/// clean-up.
struct Held {
    QList<HookReplyFunction> replies;
};

constexpr int limit = AgentServer::mostWaiting;

} // namespace

void socketLimit()
{
    // Its own server on a second socket: the agent store and its socket stay
    // out of this.
    Held held;
    AgentServer server(Paths::dataFile(QStringLiteral("limit.sock")),
                       [&held](const HookRequest&, HookReplyFunction reply) { held.replies.append(std::move(reply)); });
    if (!server.start()) {
        check(QStringLiteral("Socket-Grenze: Server startet"), false);
        return;
    }

    HookEvent event;
    event.sessionID = QStringLiteral("limit");
    event.eventName = QStringLiteral("PermissionRequest");
    event.toolName = QStringLiteral("Bash");
    // Each call has an id of its own, as the hook client gives it.
    auto line = [&event] {
        return HookRequest{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), true, event}.encode();
    };

    QList<int> clients;
    auto cleanUp = [&] {
        for (const HookReplyFunction& reply : std::as_const(held.replies))
            reply(HookReply::none());
        held.replies.clear();
        for (int fd : std::as_const(clients))
            UnixSocket::close(fd);
        server.stop();
    };

    int accepted = 0;
    while (accepted < limit) {
        const int fd = UnixSocket::connect(server.path(), 2.0);
        if (fd < 0)
            break;
        if (!UnixSocket::writeLine(fd, line())) {
            UnixSocket::close(fd);
            break;
        }
        clients.append(fd);
        for (int i = 0; i < 200 && held.replies.size() <= accepted; ++i)
            pause(10);
        if (held.replies.size() != accepted + 1)
            break;
        ++accepted;
    }
    if (accepted < limit) {
        check(QStringLiteral("Socket-Grenze: alle Testverbindungen angenommen"), false,
              QString::number(held.replies.size()) + QStringLiteral(" von ") + QString::number(limit));
        cleanUp();
        return;
    }

    QElapsedTimer timer;
    timer.start();
    const int overflow = UnixSocket::connect(server.path(), 2.0);
    clients.append(overflow);
    UnixSocket::writeLine(overflow, line());
    // The read blocks until the server answers or the 2 s run out; the event
    // loop keeps running meanwhile, so a handler call would still show.
    QFuture<std::optional<QByteArray>> read
        = QtConcurrent::run([overflow] { return UnixSocket::readLine(overflow, HookFraming::lineLimit); });
    while (!read.isFinished())
        pause(5);
    const auto answer = read.result();
    const auto reply = answer ? HookReply::decode(*answer) : std::nullopt;
    const double seconds = double(timer.elapsed()) / 1000.0;
    pause(50); // a handler call that should not happen gets its chance to arrive

    check(QStringLiteral("Socket-Grenze: ") + QString::number(limit)
              + QStringLiteral(" warten, die nächste Anfrage geht sofort ans Terminal"),
          held.replies.size() == limit && reply && reply->action == HookReply::Action::none && seconds < 2.0,
          QString::number(held.replies.size()) + QStringLiteral(" gehalten, Antwort ")
              + (reply ? HookReply::actionName(reply->action) : QStringLiteral("keine")));
    cleanUp();
}

} // namespace SelfTest
