#pragma once

#include "kit/raw_enum.h"

/// The format of audio downloads, stored under "downloads.audio".
enum class AudioFormat { m4a, mp3 };

template <>
struct RawNames<AudioFormat> {
    static constexpr std::array<const char*, 2> names{"m4a", "mp3"};
};
