#pragma once

#include "kit/export.h"

#include <QString>
#include <QUrl>

QUELLIX_EXPORT_BEGIN

/// Files, folders and links opened in the desktop's default application.
namespace DesktopOpen {

/// Opens the file, folder or link in the application the desktop has for
/// it; where none takes it, says so on the island. False when nothing
/// opened it. Main thread; returns at once.
bool open(const QUrl& url);

/// The same without the notice, for callers that tell the user themselves.
bool tryOpen(const QUrl& url);

/// The desktop names an application for a local file's type, or for a type
/// it is a kind of; links are left to the desktop's opener.
bool hasApplication(const QUrl& url);

/// The island's notice where nothing opens the file or link.
QString missingText(const QUrl& url);

} // namespace DesktopOpen

QUELLIX_EXPORT_END
