#include "early_start.h"

#include "core/paths.h"
#include "core/single_instance.h"
#include "features/agent/service/agent_server.h"
#include "features/agent/service/hook_cli.h"

bool quellix_claim_start()
{
    const QString agentSocket = Paths::dataFile(QString::fromLatin1(HookCLI::socketName));
    if (!SingleInstance::claimEarly({agentSocket}))
        return false;
    Paths::ensureDataDirectory();
    AgentServer::listenEarly(agentSocket);
    return true;
}
