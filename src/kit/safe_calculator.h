#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Arithmetic typed by the user: numbers, + - * / %, ^, signs and
/// parentheses, nothing else. No names, functions or variables, so no text
/// can reach anything outside the calculation. Pure; any thread.
namespace SafeCalculator {

/// The value of the expression, or nothing for anything that is not a
/// complete, finite calculation (at most 256 characters after trimming).
std::optional<double> evaluate(const QString& text);

/// The first name the text calls like a function ("sqrt" in
/// "2^10+sqrt(16)"), so that the user reads that functions are not part of
/// the calculator rather than finding nothing; empty when it calls none.
QString calledFunction(const QString& text);

} // namespace SafeCalculator

QUELLIX_EXPORT_END
