#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Takes spoken filler words out of dictated text. Pure; any thread.
namespace DictationCleaner {

/// The text split at blanks, without the pieces that are a filler word
/// ("ähm", "äh", "ehm", "öhm", "hm", "um", "uh", "erm") once lowered and
/// stripped of punctuation at both ends, joined with single blanks; a
/// lower-case first letter becomes upper case. Adds no punctuation.
QString clean(const QString& text);

} // namespace DictationCleaner

QUELLIX_EXPORT_END
