// The window icon property other applications set on their windows: any
// words, any length. The chosen picture must lie wholly inside the words.

#include "kit/net_wm_icon.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return 0;
    const int wanted = bytes[0];
    std::vector<quint32> words((size - 1) / 4);
    if (!words.empty())
        std::memcpy(words.data(), bytes + 1, words.size() * 4);
    const auto choice = NetWmIcon::pick(words.data(), qsizetype(words.size()), wanted);
    if (choice) {
        if (choice->width <= 0 || choice->height <= 0 || choice->offset < 2
            || choice->offset + qint64(choice->width) * choice->height > qint64(words.size()))
            std::abort();
    }
    return 0;
}
