#include "core/self_test.h"

#include "core/run.h"
#include "features/devbar/dev_status.h"
#include "features/devbar/service/git_files.h"
#include "features/utilities/rules/listening_ports.h"

#include <QDir>
#include <QFileInfo>

namespace SelfTest {

void listeningServers()
{
    const QString lsof = QFileInfo::exists(QStringLiteral("/usr/bin/lsof")) ? QStringLiteral("/usr/bin/lsof")
                                                                            : Run::which(QStringLiteral("lsof"));
    if (lsof.isEmpty()) {
        skip(QStringLiteral("Server-Liste lesbar: lsof ist nicht installiert"));
    } else {
        const Run::Result result = Run::program(lsof, DevStatus::lsofArguments(), 5);
        const QList<ListeningPorts::Server> servers = ListeningPorts::parse(result.output);
        check(QStringLiteral("Server-Liste lesbar"), result.status == 0 || result.status == 1,
              QStringLiteral("Status %1, %2 Ports").arg(result.status).arg(servers.size()));
    }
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
