#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Recognising the mascot's wake phrase in a transcript.
namespace BriskoWakePhrase {

/// Whether the transcript contains "Hey Brisko" or an accepted variant
/// (hey, hei, hallo, halo, hi, hu + "brisko"; hey, hei, hallo, hi +
/// "brisk"), ignoring case, umlauts' dots, spaces and punctuation.
bool heard(const QString& transcript);

/// The wait before the listener tries again after `failures` errors or
/// failed connects in a row (at least 1): 1.2 s, doubling, at most 60 s.
int restartDelayMs(int failures);

} // namespace BriskoWakePhrase

QUELLIX_EXPORT_END
