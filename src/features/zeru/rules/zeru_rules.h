#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QUrl>

QUELLIX_EXPORT_BEGIN

/// The conversion model's rules: which dropped files are taken, reordering,
/// sorting by name and what the mascot says when a conversion ends. Pure; any
/// thread.
namespace ZeruRules {

/// The dropped files whose kind is not `other`, in the dropped order.
QList<QUrl> convertible(const QList<QUrl>& dropped);
/// "Zeru kann diese Dateien nicht umwandeln." when something was dropped and
/// nothing is convertible; else empty.
QString loadError(const QList<QUrl>& dropped, const QList<QUrl>& taken);
/// The kinds of the files.
QSet<ZeruEngine::Kind> kinds(const QList<QUrl>& files);
/// The two entries exchanged when both indices are valid; else unchanged.
QList<QUrl> swapped(QList<QUrl> files, qsizetype from, qsizetype to);
/// Sorted by file name the way people read numbers ("Bild 2" before
/// "Bild 10"), case-insensitively; equal names keep their order.
QList<QUrl> sortedByName(QList<QUrl> files, const QLocale& locale);
/// The mascot's line at the end of a conversion.
QString finishLine(bool failed, qsizetype results);

} // namespace ZeruRules

QUELLIX_EXPORT_END
