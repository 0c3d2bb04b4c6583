#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Strips tracking parameters from a web link as typed: only whole query
/// parameters are cut, nothing else is re-encoded or reordered. Pure; any
/// thread.
namespace CleanLink {

/// Longer texts are never links worth cleaning and are skipped unread.
inline constexpr qsizetype maxLength = 64 * 1024;

/// Nothing when the text is no plain http(s) link with a host and without
/// credentials (or holds white space inside, or is over maxLength);
/// otherwise the trimmed link less its tracking parameters. A signed link
/// and one without tracking parameters come back trimmed but unchanged.
std::optional<QString> clean(const QString& text);

/// Strict percent-decoding of a parameter name as UTF-8: nothing on a
/// malformed escape or invalid UTF-8.
std::optional<QString> percentDecoded(QStringView text);

} // namespace CleanLink

QUELLIX_EXPORT_END
