// Lyrics come from a web service and, as LRC text, from anyone.
#include "features/nowplaying/rules/synced_lyrics.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const auto& lyrics : {SyncedLyrics::fromLrc(QString::fromUtf8(bytes)), SyncedLyrics::parseResponse(bytes)}) {
        if (!lyrics)
            continue;
        // Every stamp is a finite number and the lines are in order.
        const auto& lines = lyrics->lines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!std::isfinite(lines.at(i).time) || (i > 0 && lines.at(i - 1).time > lines.at(i).time))
                __builtin_trap();
        }
        if (!lyrics->line(lines.last().time))
            __builtin_trap();
    }
    return 0;
}
