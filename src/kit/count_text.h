#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// A number of things in German: the singular after exactly one ("1 Datei"),
/// the plural after every other number ("0 Dateien", "2 Dateien"). Pure; any
/// thread.
namespace CountText {

QString of(qint64 count, const QString& one, const QString& many);

} // namespace CountText

QUELLIX_EXPORT_END
