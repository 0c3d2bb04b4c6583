#include "features/mixer/rules/mixer_plan.h"

#include <algorithm>
#include <cmath>

namespace MixerPlan {

float clampedGain(float gain)
{
    if (!std::isfinite(gain))
        return 1.0f;
    return std::max(std::min(gain, 2.0f), 0.0f);
}

std::optional<QString> storedOutput(const std::optional<QString>& uid)
{
    if (!uid)
        return std::nullopt;
    const QString trimmed = uid->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool needsTap(float gain, const std::optional<QString>& outputUID)
{
    const float distance = std::fabs(1.0f - clampedGain(gain));
    if (distance >= 0.02f)
        return true;
    return storedOutput(outputUID).has_value();
}

MixerMemory togglingFavorite(const QString& appId, MixerMemory memory)
{
    const qsizetype at = memory.favorites.indexOf(appId);
    if (at >= 0) {
        memory.favorites.removeAt(at);
        return memory;
    }
    if (!appId.isEmpty())
        memory.favorites << appId;
    return memory;
}

} // namespace MixerPlan
