#pragma once

#include "kit/export.h"

#include "kit/mixer_memory.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The gain and output rules every part of the mixer applies. Pure; any thread.
namespace MixerPlan {

/// The gain forced into 0…2; a gain that is not finite becomes 1.
float clampedGain(float gain);
/// The device name trimmed of white space and line breaks; blank gives none.
std::optional<QString> storedOutput(const std::optional<QString>& uid);
/// Whether the application's sound must be changed at all: a gain at least
/// 0.02 away from 1, or a chosen output.
bool needsTap(float gain, const std::optional<QString>& outputUID);
/// The memory with the favourite removed (its first occurrence) or appended;
/// an empty identifier changes nothing.
MixerMemory togglingFavorite(const QString& appId, MixerMemory memory);

} // namespace MixerPlan

QUELLIX_EXPORT_END
