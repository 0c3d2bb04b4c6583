#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// The mascot's German lines. Pure; any thread.
namespace BriskoLines {

/// The offer for a number of files ready to convert.
QString zeruOffer(qsizetype count);
/// An agent turn of the named project has ended; a blank name is "Claude".
QString agentDone(const QString& project);

} // namespace BriskoLines

QUELLIX_EXPORT_END
