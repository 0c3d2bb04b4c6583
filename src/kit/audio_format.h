#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

QUELLIX_EXPORT_BEGIN

/// The format of audio downloads, stored under "downloads.audio".
enum class AudioFormat { m4a, mp3 };

template <>
struct RawNames<AudioFormat> {
    static constexpr std::array<const char*, 2> names{"m4a", "mp3"};
};

QUELLIX_EXPORT_END
