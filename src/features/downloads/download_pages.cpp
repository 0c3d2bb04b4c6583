#include "features/downloads/download_pages.h"

#include "core/prefs.h"
#include "features/downloads/downloads.h"
#include "features/downloads/views/download_page.h"
#include "features/island/island_feeds.h"

namespace DownloadPages {

void attach(IslandFeeds& feeds)
{
    const auto other = feeds.pageView;
    feeds.pageView = [other](const QString& page) -> QWidget* {
        if (page == QLatin1String("downloads"))
            return new DownloadPage(Downloads::shared(), Prefs::shared());
        return other ? other(page) : nullptr;
    };
}

} // namespace DownloadPages
