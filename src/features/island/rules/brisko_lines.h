#pragma once

#include <QString>

/// The mascot's German lines. Pure; any thread.
namespace BriskoLines {

/// The offer for a number of files ready to convert.
QString zeruOffer(qsizetype count);

} // namespace BriskoLines
