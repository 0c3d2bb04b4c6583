#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

QUELLIX_EXPORT_BEGIN

/// The sound sets of the typing sounds, stored under "keys.profile". The
/// first six are synthesized, the last three play shipped recordings.
enum class KeySoundProfile { soft, click, typewriter, thock, blue, bubble, cherry, pellwinClick, pellwinTick };

template <>
struct RawNames<KeySoundProfile> {
    static constexpr std::array<const char*, 9> names{"soft", "click", "typewriter", "thock", "blue",
                                                      "bubble", "cherry", "pellwinClick", "pellwinTick"};
};

namespace KeySoundProfiles {
inline QString title(KeySoundProfile p)
{
    static constexpr std::array<const char*, 9> titles{
        "Weich", "Klick", "Schreibmaschine", "Thock (linear)", "Blauer Schalter",
        "Blubb", "Cherry (nachgebildet)", "Klick (Pellwin)", "Tick (Pellwin)"};
    return QString::fromUtf8(titles[static_cast<size_t>(p)]);
}
} // namespace KeySoundProfiles

QUELLIX_EXPORT_END
