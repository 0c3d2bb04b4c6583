#include "diagnostics/self_test_groups.h"

#include "diagnostics/self_test.h"
#include "features/island/tiles/self_test_tiles.h"
#include "features/today/self_test_shelf.h"

namespace SelfTest {

// The order matters: later groups run against the state earlier ones leave.
// Fixed order: featureSetup, today, zeru, media, hooksFile, agent, system,
// weather, lyrics, assistant, notion, clipboard, screenshots, capture,
// downloads, snippets, airdrop, focusRules, backup, shortcutsList, saveReport,
// socketLimit.
QList<Group> groups(Shell& shell)
{
    return {
        {"featureSetup", [&shell] { featureSetup(shell); }},
        {"today", &today},
        {"zeru", &zeru},
        {"media", &media},
        {"hooksFile", &hooksFile},
        {"agent", &agent},
        {"system", &system},
        {"weather", &weather},
        {"lyrics", &lyrics},
        {"assistant", &assistant},
        {"notion", &notion},
        {"clipboard", &clipboard},
        {"screenshots", &screenshots},
        {"capture", &capture},
        {"downloads", &downloads},
        {"snippets", &snippets},
        {"airdrop", &airdrop},
        {"focusRules", &focusRules},
        {"backup", &backup},
        {"shortcutsList", &shortcutsList},
        {"saveReport", &saveReport},
        {"socketLimit", &socketLimit},
    };
}

} // namespace SelfTest
