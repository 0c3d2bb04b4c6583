#pragma once

#include "kit/export.h"

#include "platform/file_index.h"

QUELLIX_EXPORT_BEGIN

// The table the Tracker module hands to the platform library. Both sides
// are built together, so the layout only has to agree within one build.
struct TrackerModuleApi {
    int version;
    /// The query of FileIndex::find on the miner's bus name; blocks.
    std::optional<QList<FileIndex::File>> (*find)(const QString& service, const QString& term, const QString& folder,
                                                   int limit, QString* error);
};

inline constexpr int trackerModuleVersion = 1;
inline constexpr const char* trackerModuleEntry = "quellix_tracker_module";

QUELLIX_EXPORT_END
