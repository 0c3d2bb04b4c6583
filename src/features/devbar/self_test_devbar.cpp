#include "core/self_test.h"

#include "features/devbar/dev_status.h"
#include "features/devbar/service/git_files.h"
#include "features/utilities/rules/listening_ports.h"

#include <QDir>
#include <QFileInfo>

namespace SelfTest {

void listeningServers()
{
    // The kernel's table of TCP sockets is what the list is read from.
    const QList<ListeningPorts::Server> servers = DevStatus::serversAbove1023(QStringLiteral("/proc"));
    check(QStringLiteral("Server-Liste lesbar"), QFileInfo(QStringLiteral("/proc/net/tcp")).isReadable(),
          QStringLiteral("%1 Ports").arg(servers.size()));
}

void projectGitBranch()
{
    // A root with an unreadable HEAD fails; a folder outside any repository passes.
    const auto root = GitFiles::repositoryRoot(QDir::currentPath());
    const auto branch = root ? GitFiles::branch(*root) : std::nullopt;
    check(QStringLiteral("Git-Branch des Projekts"), !root || branch.has_value(),
          branch.value_or(QStringLiteral("kein Repo")));
}

} // namespace SelfTest
