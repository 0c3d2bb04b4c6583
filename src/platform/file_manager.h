#pragma once

#include "kit/export.h"

#include <QList>
#include <QUrl>

QUELLIX_EXPORT_BEGIN

/// The desktop's file manager.
namespace FileManager {

/// Shows the files selected in the file manager (the freedesktop
/// FileManager1 interface); without one, opens the first file's folder.
/// Main thread; returns at once.
void showItems(const QList<QUrl>& files);

} // namespace FileManager

QUELLIX_EXPORT_END
