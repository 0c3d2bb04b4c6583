#include "features/island/island_content_setup.h"

#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/downloads/download_pages.h"
#include "features/downloads/downloads.h"
#include "features/island/island_controller.h"
#include "features/island/tiles/tile_pages.h"
#include "features/island/views/island_root_view.h"
#include "features/today/quick_timer.h"
#include "features/today/today_store.h"

namespace {

WingRules::Download wingDownload(const DownloadItem::State& state)
{
    using Kind = DownloadItem::State::Kind;
    using Wing = WingRules::Download::State;
    switch (state.kind) {
    case Kind::loading:
        return {Wing::loading, state.fraction};
    case Kind::preparing:
        return {Wing::preparing, std::nullopt};
    case Kind::done:
        return {Wing::done, std::nullopt};
    case Kind::failed:
        return {Wing::failed, std::nullopt};
    case Kind::cancelled:
        break;
    }
    return {Wing::cancelled, std::nullopt};
}

/// What the closed wings show: the controller's wing predicates, the quick
/// timer's and the focus session's countdowns, the downloads.
IslandFeeds::Closed closedNow()
{
    IslandFeeds::Closed closed;
    closed.wings = IslandController::shared().machine().wingState();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QuickTimer& timer = QuickTimer::shared();
    closed.progress.timerRunning = timer.running();
    closed.progress.timerLength = timer.length();
    closed.progress.timerEnd = timer.end();
    if (closed.wings.focusRunning) {
        const TodayStore& today = TodayStore::shared();
        closed.progress.focusRunning = true;
        closed.progress.focusLength = today.focusLength();
        closed.progress.focusRemaining = today.focusRemaining(now);
    }
    closed.wings.downloadsModule = Prefs::shared().modules().contains(Module::downloads);
    if (closed.wings.downloadsModule) {
        const QList<DownloadItem*>& items = Downloads::shared().items();
        for (const DownloadItem* item : items)
            closed.wings.downloads.append(wingDownload(item->state()));
    }
    return closed;
}

} // namespace

namespace IslandContentSetup {

IslandRoot* makeRoot(IslandFeeds feeds, QWidget* parent)
{
    feeds.wingFlags = [] {
        const IslandController& c = IslandController::shared();
        return IslandWingFlags{c.hasUrgentWings(), c.hasActivityWings(), c.hasQuietWings(), c.hasRing()};
    };
    feeds.closeIsland = [] { IslandController::shared().close(); };
    // Without what they show, the wings would open wide and stay black.
    if (!feeds.closed)
        feeds.closed = closedNow;
    auto* root = new IslandRoot(AgentStore::shared(), IslandModel::shared(), Prefs::shared(), std::move(feeds), parent);
    TilePages::attach(*root);
    DownloadPages::attach(root->feeds());
    // The outline follows the wing predicates, which change with the
    // island's geometry and state.
    QObject::connect(&IslandController::shared().machine(), &IslandMachine::geometryChanged, root, &IslandRoot::refresh);
    // A countdown that starts or ends changes the closed wings.
    auto countdownChanged = [root] {
        IslandController::shared().machine().updateMouseThrough();
        if (!IslandModel::shared().isOpen())
            root->refresh();
    };
    QObject::connect(&QuickTimer::shared(), &QuickTimer::endChanged, root, countdownChanged);
    QObject::connect(&TodayStore::shared(), &TodayStore::focusChanged, root, countdownChanged);
    return root;
}

} // namespace IslandContentSetup
