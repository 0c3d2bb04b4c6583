#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// What a disk image may offer to install. Pure; any thread.
namespace DiskImageRules {

/// How many leading bytes of a file isAppImage() looks at.
inline constexpr int headerBytes = 11;

/// An AppImage: the name ends in ".AppImage" (any case) and the file
/// starts as one (an ELF file with the AppImage mark "AI" and type 1 or 2
/// at byte 8).
bool isAppImage(const QString& fileName, const QByteArray& header);

/// The name shown and asked about: the file name without ".AppImage".
QString displayName(const QString& fileName);

} // namespace DiskImageRules

QUELLIX_EXPORT_END
