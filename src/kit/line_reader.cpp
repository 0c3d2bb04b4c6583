#include "kit/line_reader.h"

#include <algorithm>
#include <cstring>

namespace LineReader {

std::optional<QByteArray> readLine(const std::function<qint64(char*, qint64)>& read, qint64 limit)
{
    QByteArray gathered;
    char chunk[chunkSize];
    while (gathered.size() < limit) {
        const qint64 n = std::min(read(chunk, chunkSize), chunkSize);
        if (n <= 0)
            break;
        if (const void* feed = std::memchr(chunk, '\n', static_cast<size_t>(n))) {
            gathered.append(chunk, static_cast<const char*>(feed) - chunk);
            return gathered;
        }
        gathered.append(chunk, n);
    }
    if (gathered.isEmpty())
        return std::nullopt;
    return gathered;
}

} // namespace LineReader
