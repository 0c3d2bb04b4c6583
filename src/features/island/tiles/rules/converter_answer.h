#pragma once

#include "kit/export.h"

#include "features/island/tiles/rules/converter.h"

#include <QDateTime>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What the converter tile shows for a typed line: the result in large type
/// and the line under it. Pure; the rates, their date and the time are given.
namespace ConverterAnswer {

struct Answer {
    QString value;
    QString detail;
    friend bool operator==(const Answer&, const Answer&) = default;
};

struct RatesState {
    Converter::Rates rates;
    QString day;
    bool failed = false;
};

/// No answer when the line is no conversion or the units do not convert.
std::optional<Answer> answer(const QString& line, const RatesState& rates, const QDateTime& now);
/// The help line shown without an answer.
QString hint(const QString& line);
/// "2026-12-12" as "12.12."; any other text unchanged.
QString shortDay(const QString& day);
/// "America/New_York" as "New York".
QString placeName(const QString& zone);

} // namespace ConverterAnswer

QUELLIX_EXPORT_END
