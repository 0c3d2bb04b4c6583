#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// XML property lists (format 1.0), as every property-list reader reads
/// them. Types survive a round trip: bool, integer (64-bit), real, string,
/// data, date (UTC, whole seconds), array and dict. An array of strings
/// reads back as a QStringList. Pure; any thread.
namespace Plist {

/// The document of a dictionary; nullopt when a value has a type a property
/// list cannot hold (or a real is not finite).
std::optional<QByteArray> write(const QVariantMap& dictionary);

/// The top-level dictionary; nullopt when the bytes are no XML property list
/// whose root is a dictionary, or nest deeper than 64 levels.
std::optional<QVariantMap> readDictionary(const QByteArray& bytes);

} // namespace Plist

QUELLIX_EXPORT_END
