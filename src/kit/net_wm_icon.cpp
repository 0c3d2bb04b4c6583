#include "kit/net_wm_icon.h"

#include <algorithm>

namespace NetWmIcon {

std::optional<Choice> pick(const quint32* words, qsizetype count, int size)
{
    std::optional<Choice> best;
    for (qsizetype i = 0; i + 2 <= count;) {
        const int w = int(std::min(words[i], maxSide));
        const int h = int(std::min(words[i + 1], maxSide));
        const qint64 pixels = qint64(w) * h;
        if (w <= 0 || h <= 0 || i + 2 + pixels > count)
            break; // cut by the cap, or broken
        const bool better = !best || (best->width < size ? w > best->width : (w >= size && w < best->width));
        if (better)
            best = Choice{i + 2, w, h};
        i += 2 + pixels;
    }
    return best;
}

} // namespace NetWmIcon
