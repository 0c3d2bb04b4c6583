#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Joins a line typed on the island to the end of today's note. Pure.
namespace QuickNote {

/// The note with the trimmed text on a line of its own; the note unchanged
/// when the text is blank. The note's own text is never trimmed.
QString append(const QString& text, const QString& note);

} // namespace QuickNote

QUELLIX_EXPORT_END
