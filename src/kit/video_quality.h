#pragma once

#include "kit/raw_enum.h"

/// The video quality of downloads, stored under "downloads.quality".
enum class VideoQuality { standard, uhd, hd720, small };

template <>
struct RawNames<VideoQuality> {
    static constexpr std::array<const char*, 4> names{"standard", "uhd", "hd720", "small"};
};
