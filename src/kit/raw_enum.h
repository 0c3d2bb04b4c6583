#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// Stored enumerations: each enumeration E (cases 0…N-1 in declaration order)
/// specialises RawNames<E> with its raw values. The raw value is the stored
/// form; a string that is no raw value reads as nothing (exact match).
template <class E>
struct RawNames;

namespace RawEnum {

template <class E>
QString rawValue(E value)
{
    return QString::fromLatin1(RawNames<E>::names[static_cast<size_t>(value)]);
}

template <class E>
std::optional<E> fromRawValue(const QString& raw)
{
    const auto& names = RawNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (raw == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <class E>
QList<E> allCases()
{
    QList<E> out;
    for (size_t i = 0; i < RawNames<E>::names.size(); ++i)
        out << static_cast<E>(i);
    return out;
}

} // namespace RawEnum

QUELLIX_EXPORT_END
