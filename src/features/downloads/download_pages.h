#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class IslandRoot;

/// Puts the download page into the island.
namespace DownloadPages {
/// The island shows DownloadPage for its page "downloads". Main thread.
void attach(IslandRoot& root);
} // namespace DownloadPages

QUELLIX_EXPORT_END
