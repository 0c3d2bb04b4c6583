#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// How Quellix writes a number, in every view the same: the Swiss way
/// (de_CH), a point before the decimals and "’" between groups of three
/// digits ("3’107.5"). Pure; any thread.
namespace SwissNumber {

/// The value with exactly `places` decimals, rounded to the nearest.
QString fixed(double value, int places);

} // namespace SwissNumber

QUELLIX_EXPORT_END
