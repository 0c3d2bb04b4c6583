#include "diagnostics/self_test.h"

namespace SelfTest {

// The system group reads the real machine through the program's services.
// Its checks run in this fixed order; each lives with its feature.
void system()
{
    volumeChecks();
    systemValues();
    appGridFindsApps();
    listeningServers();
    projectGitBranch();
    keySounds();
    linaraReadsWindows();
}

} // namespace SelfTest
