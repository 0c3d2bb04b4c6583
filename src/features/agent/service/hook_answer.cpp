#include "features/agent/service/hook_answer.h"

#include "core/paths.h"
#include "core/unix_socket.h"
#include "features/agent/rules/coding_agent.h"
#include "features/agent/rules/hook_protocol.h"
#include "features/agent/service/hook_cli.h"

#include <QUuid>

#include <csignal>
#include <unistd.h>

namespace {

/// Closes the socket when the call ends, whichever way.
struct Connection {
    int fd;
    ~Connection() { UnixSocket::close(fd); }
};

} // namespace

namespace HookAnswer {

int run(const QByteArray& input)
{
    // The agent may close our standard output before we write to it: the
    // write then fails with EPIPE instead of ending the process by signal,
    // and the status stays 0.
    std::signal(SIGPIPE, SIG_IGN);
    const auto event = HookEvent::decode(input);
    if (!event)
        return 0;

    const bool wait = event->eventName == QLatin1String(CodingAgent::permissionRequest)
        || event->eventName == QLatin1String(CodingAgent::userPromptSubmit) || event->isQuestion();
    const double timeout = event->isQuestion() ? HookCLI::questionTimeout
        : event->eventName == QLatin1String(CodingAgent::permissionRequest) ? HookCLI::permissionTimeout
                                                                            : HookCLI::otherTimeout;

    const QString path = Paths::dataFile(QString::fromLatin1(HookCLI::socketName));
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

} // namespace HookAnswer

int quellix_hook_answer(const char* input, std::size_t size)
{
    return HookAnswer::run(QByteArray(input, qsizetype(size)));
}
