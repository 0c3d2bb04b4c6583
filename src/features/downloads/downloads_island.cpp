#include "features/downloads/downloads_island.h"

#include "core/prefs.h"
#include "features/downloads/download_item.h"
#include "features/downloads/downloads.h"
#include "features/downloads/views/download_page.h"

#include <algorithm>
#include <utility>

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

} // namespace

DownloadsIsland::DownloadsIsland(IslandReach<Downloads> downloads, IslandIfMade<Downloads> made, IslandReach<Prefs> prefs)
    : m_downloads(downloads), m_made(made), m_prefs(prefs)
{
}

void DownloadsIsland::connectTo(QObject* context, const std::function<void()>& changed)
{
    QObject::connect(&m_downloads(), &Downloads::itemsChanged, context, changed);
}

void DownloadsIsland::watch(QObject* context, std::function<void()> changed)
{
    m_waiting.watch(m_made() != nullptr, context, std::move(changed));
}

void DownloadsIsland::follow()
{
    m_waiting.follow();
}

QWidget* DownloadsIsland::page(QWidget* parent)
{
    return new DownloadPage(m_downloads(), m_prefs(), parent);
}

bool DownloadsIsland::on() const
{
    return m_prefs().modules().contains(Module::downloads);
}

QList<WingRules::Download> DownloadsIsland::wings() const
{
    QList<WingRules::Download> out;
    const Downloads* downloads = m_made();
    if (!downloads)
        return out;
    for (const DownloadItem* item : downloads->items())
        out.append(wingDownload(item->state()));
    return out;
}

bool DownloadsIsland::active() const
{
    const Downloads* downloads = m_made();
    if (!downloads)
        return false;
    const QList<DownloadItem*>& items = downloads->items();
    return std::any_of(items.cbegin(), items.cend(), [](const DownloadItem* item) { return item->active(); });
}
