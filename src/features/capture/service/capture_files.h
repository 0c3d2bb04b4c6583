#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Puts new capture files into a folder without ever replacing one.
/// Any thread; the calls block on the file system.
namespace CaptureFiles {

/// Whether anything (a file, a folder, a dangling link) has this path.
bool taken(const QString& path);

/// The free name for `name` in `folder` as the file system stands now.
QString freeURL(const QString& folder, const QString& name);

/// Writes the bytes to a hidden temporary in `folder` (created when
/// missing), then renames it to the free name for `name` without replacing
/// anything; a name taken in between moves on to the next free one. Returns
/// the final path, or nothing with a German reason in `error`; no
/// temporary is left behind. `privateFile` leaves it readable by its owner
/// only (a transcript), else as the user's other documents are
/// (SafeFile::documentMode()).
std::optional<QString> saveNew(const QString& folder, const QString& name, const QByteArray& bytes,
                               QString* error = nullptr, bool privateFile = false);

} // namespace CaptureFiles

QUELLIX_EXPORT_END
