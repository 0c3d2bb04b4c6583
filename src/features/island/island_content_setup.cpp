#include "features/island/island_content_setup.h"

#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/downloads/download_pages.h"
#include "features/island/island_controller.h"
#include "features/island/tiles/tile_pages.h"
#include "features/island/views/island_root_view.h"

namespace IslandContentSetup {

IslandRoot* makeRoot(IslandFeeds feeds, QWidget* parent)
{
    feeds.wingFlags = [] {
        const IslandController& c = IslandController::shared();
        return IslandWingFlags{c.hasUrgentWings(), c.hasActivityWings(), c.hasQuietWings(), c.hasRing()};
    };
    feeds.closeIsland = [] { IslandController::shared().close(); };
    auto* root = new IslandRoot(AgentStore::shared(), IslandModel::shared(), Prefs::shared(), std::move(feeds), parent);
    TilePages::attach(*root);
    DownloadPages::attach(*root);
    // The outline follows the wing predicates, which change with the
    // island's geometry and state.
    QObject::connect(&IslandController::shared().machine(), &IslandMachine::geometryChanged, root, &IslandRoot::refresh);
    return root;
}

} // namespace IslandContentSetup
