#pragma once

#include <QString>

/// The mascot's German lines. Pure; any thread.
namespace BriskoLines {

/// The offer for a number of files ready to convert.
QString zeruOffer(qsizetype count);
/// An agent turn of the named project has ended; a blank name is "Claude".
QString agentDone(const QString& project);

} // namespace BriskoLines
