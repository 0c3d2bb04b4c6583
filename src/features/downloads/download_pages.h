#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

struct IslandFeeds;

/// Puts the download page into the island.
namespace DownloadPages {
/// The island shows DownloadPage for its page "downloads". Main thread.
void attach(IslandFeeds& feeds);
} // namespace DownloadPages

QUELLIX_EXPORT_END
