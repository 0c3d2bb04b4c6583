#pragma once

#include "kit/export.h"

#include <QByteArray>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// One line out of a stream that arrives in pieces (a socket, a pipe).
namespace LineReader {

/// How much one read asks for.
inline constexpr qint64 chunkSize = 16 * 1024;

/// Reads one line through `read` (which fills at most the given number of
/// bytes and returns how many it gave; 0 or less ends the input). Returns
/// the bytes before the first line feed, which may be empty; without a line
/// feed, what was gathered until the input ended or `limit` was reached (a
/// line longer than the limit comes back cut off after the chunk that
/// crossed it); nullopt when nothing came at all. Bytes after the line feed
/// are dropped.
std::optional<QByteArray> readLine(const std::function<qint64(char*, qint64)>& read, qint64 limit);

} // namespace LineReader

QUELLIX_EXPORT_END
