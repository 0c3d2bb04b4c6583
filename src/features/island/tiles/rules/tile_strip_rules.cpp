#include "features/island/tiles/rules/tile_strip_rules.h"

#include <algorithm>

namespace TileStripRules {

bool overflow(double content, double frame) { return content > frame + 1; }

bool moreOnLeft(double offset) { return offset > 1; }

bool moreOnRight(double offset, double frame, double content) { return offset + frame < content - 1; }

Edges edges(const ScrollFacts& facts)
{
    return {facts.offset <= 1, facts.offset + facts.frame >= facts.content - 1};
}

Thumb thumb(double offset, double content, double frame)
{
    const double range = content - frame;
    const double progress = std::clamp(range >= 1 ? offset / range : offset, 0.0, 1.0);
    const double ratio = std::min(content > 1 ? frame / content : frame, 1.0);
    const double width = std::max(ratio * frame, minThumb);
    const double travel = std::max(frame - width, 0.0);
    return {width, travel * progress};
}

std::optional<int> page(int direction, int current, bool positionSet, int count)
{
    if (count <= 0)
        return std::nullopt;
    const int from = current >= 0 && current < count ? current : 0;
    const int target = std::clamp(from + direction, 0, count - 1);
    if (target == from && positionSet)
        return std::nullopt;
    return target;
}

int tileAt(double offset, const QList<double>& starts)
{
    if (starts.isEmpty())
        return -1;
    int best = 0;
    for (int i = 0; i < starts.size(); ++i) {
        // The tile whose start the offset has reached, within a point.
        if (starts.at(i) <= offset + 1)
            best = i;
    }
    return best;
}

} // namespace TileStripRules
