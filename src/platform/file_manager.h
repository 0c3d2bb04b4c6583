#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The desktop's file manager.
namespace FileManager {

/// Shows the files selected in the file manager (the freedesktop
/// FileManager1 interface); without one, opens the first file's folder, and
/// where nothing opens folders either, says so on the island.
/// Main thread; returns at once.
void showItems(const QList<QUrl>& files);
/// The same, told to the caller instead of the island: `done` gets true
/// once a file manager (or the folder's default application) took the
/// files, false where nothing shows them; it may run before this returns.
void tryShowItems(const QList<QUrl>& files, std::function<void(bool shown)> done);

/// The island's notice where no file manager shows a folder.
QString missingText();

} // namespace FileManager

QUELLIX_EXPORT_END
