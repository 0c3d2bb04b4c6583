#include "features/agent/service/hook_cli.h"

#include "core/paths.h"
#include "core/unix_socket.h"
#include "features/agent/rules/coding_agent.h"
#include "features/agent/rules/hook_protocol.h"

#include <QUuid>

#include <cerrno>
#include <unistd.h>

// This runs for every tool call of the agent, so it stays lean: no
// application object, no event loop, plain descriptors.

namespace {

QByteArray readStandardInput()
{
    QByteArray input;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        input.append(buffer, n);
    }
    return input;
}

/// Closes the socket when the call ends, whichever way.
struct Connection {
    int fd;
    ~Connection() { UnixSocket::close(fd); }
};

} // namespace

namespace HookCLI {

int run()
{
    const auto event = HookEvent::decode(readStandardInput());
    if (!event)
        return 0;

    const bool wait = event->eventName == QLatin1String(CodingAgent::permissionRequest)
        || event->eventName == QLatin1String(CodingAgent::userPromptSubmit) || event->isQuestion();
    const double timeout = event->isQuestion() ? questionTimeout
        : event->eventName == QLatin1String(CodingAgent::permissionRequest) ? permissionTimeout
                                                                            : otherTimeout;

    const QString path = Paths::dataFile(QString::fromLatin1(socketName));
    const Connection connection{UnixSocket::connect(path, timeout)};
    if (connection.fd < 0)
        return 0;

    const HookRequest request{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), wait, *event};
    if (!UnixSocket::writeLine(connection.fd, request.encode()))
        return 0;
    if (!wait)
        return 0;

    const auto line = UnixSocket::readLine(connection.fd, HookFraming::lineLimit);
    if (!line)
        return 0;
    const auto reply = HookReply::decode(*line);
    if (!reply)
        return 0;
    const auto output = HookOutput::json(*event, *reply);
    if (!output)
        return 0;
    UnixSocket::writeLine(STDOUT_FILENO, *output);
    return 0;
}

} // namespace HookCLI
