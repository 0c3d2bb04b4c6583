#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// How long ago something happened, in German with full unit words
/// ("vor 5 Minuten", "gestern"). Pure: the time is a parameter.
namespace RelativeDate {
QString named(const QDateTime& date, const QDateTime& now);
}

QUELLIX_EXPORT_END
