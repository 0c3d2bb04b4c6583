#pragma once

#include "kit/export.h"

#include "features/island/tiles/rules/converter.h"

#include <QByteArray>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The euro reference rates as the Frankfurter service answers
/// "/v1/latest?base=EUR". Pure; any thread.
namespace Frankfurter {

/// Larger answers are not read (the real one is about 1 KiB).
inline constexpr qint64 bodyCap = 256 * 1024;

struct Answer {
    /// The reference date as the service writes it ("2026-12-12").
    QString day;
    Converter::Rates rates;
    friend bool operator==(const Answer&, const Answer&) = default;
};

/// Needs the string "date" and the object "rates" of code → number; other
/// keys are ignored. Rates that are not finite numbers above 0 are left out.
std::optional<Answer> decode(const QByteArray& body);

} // namespace Frankfurter

QUELLIX_EXPORT_END
