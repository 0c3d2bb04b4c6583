#pragma once

#include "kit/export.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop's default applications as the XDG MIME-applications files
/// name them (mimeapps.list in the config and data folders, then the
/// desktop-entry cache mimeinfo.cache). Reads a few small files; any thread.
namespace XdgMimeDefaults {

/// The desktop-file id of the default application for the type; nothing
/// when no file names one.
std::optional<QString> defaultApplication(const QString& mimeType);

/// The first id given for the type by the [Default Applications] section of a
/// mimeapps.list text (or the [MIME Cache] section of mimeinfo.cache).
std::optional<QString> firstIn(QByteArrayView fileText, QByteArrayView section, QByteArrayView mimeType);

/// The file manager, as the list Linara leaves out by default.
QStringList fileManagerList();

} // namespace XdgMimeDefaults

QUELLIX_EXPORT_END
