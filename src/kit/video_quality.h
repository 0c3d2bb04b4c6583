#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

QUELLIX_EXPORT_BEGIN

/// The video quality of downloads, stored under "downloads.quality".
enum class VideoQuality { standard, uhd, hd720, small };

template <>
struct RawNames<VideoQuality> {
    static constexpr std::array<const char*, 4> names{"standard", "uhd", "hd720", "small"};
};

QUELLIX_EXPORT_END
