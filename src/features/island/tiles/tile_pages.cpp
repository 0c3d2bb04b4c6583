#include "features/island/tiles/tile_pages.h"

#include "core/prefs.h"
#include "features/clipboard/clipboard_history.h"
#include "features/island/island_model.h"
#include "features/island/tiles/tile_factory.h"
#include "features/island/tiles/tile_strip.h"
#include "features/island/views/files_page.h"
#include "features/island/views/island_root_view.h"

namespace {

std::optional<TileCategory> categoryOf(const QString& page)
{
    static const QHash<QString, TileCategory> pages{{QStringLiteral("home"), TileCategory::start},
                                                    {QStringLiteral("mac"), TileCategory::mac},
                                                    {QStringLiteral("ai"), TileCategory::ai},
                                                    {QStringLiteral("tools"), TileCategory::tools}};
    const auto it = pages.constFind(page);
    return it == pages.constEnd() ? std::nullopt : std::optional<TileCategory>(*it);
}

IslandFeeds::Clip::Kind clipKind(ClipItem::Kind kind)
{
    switch (kind) {
    case ClipItem::Kind::image: return IslandFeeds::Clip::Kind::image;
    case ClipItem::Kind::file: return IslandFeeds::Clip::Kind::file;
    case ClipItem::Kind::text: break;
    }
    return IslandFeeds::Clip::Kind::text;
}

std::optional<ClipItem> clipById(const QString& id)
{
    const ClipItem* item = ClipboardHistory::shared().list().find(QUuid::fromString(id));
    return item ? std::optional<ClipItem>(*item) : std::nullopt;
}

} // namespace

namespace TilePages {

void attach(IslandRoot& root)
{
    IslandFeeds& feeds = root.feeds();
    const auto other = feeds.pageView;
    feeds.pageView = [other](const QString& page) -> QWidget* {
        if (const auto category = categoryOf(page))
            return new TileStrip(*category, Prefs::shared(), IslandModel::shared(), TileFactory::standard());
        return other ? other(page) : nullptr;
    };

    feeds.clips = [](const QString& query) {
        QList<IslandFeeds::Clip> clips;
        for (const ClipItem& item : ClipboardHistory::shared().list().visible(query))
            clips.append({item.id.toString(QUuid::WithoutBraces), clipKind(item.kind),
                          item.kind == ClipItem::Kind::image ? item.text : item.preview(), item.pinned});
        return clips;
    };
    feeds.copyClip = [](const QString& id) {
        if (const auto item = clipById(id))
            ClipboardHistory::shared().copy(*item);
    };
    feeds.togglePin = [](const QString& id) {
        if (const auto item = clipById(id))
            ClipboardHistory::shared().togglePin(*item);
    };
    // The files page follows the history while it is shown.
    QObject::connect(&ClipboardHistory::shared(), &ClipboardHistory::listChanged, &root, [&root] {
        if (auto* files = root.findChild<FilesPage*>())
            files->refresh();
    });
}

} // namespace TilePages
