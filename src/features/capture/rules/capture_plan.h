#pragma once

#include "kit/capture_request.h"
#include "kit/export.h"

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The rules every file-producing capture shares: what the screenshot tool is
/// asked for, the German file names, and a free name that never replaces an
/// existing file. Pure; any thread.
namespace CapturePlan {

/// What the user chose over the frozen picture: a rectangle of its pixels,
/// and the window whose frame it is (0 for a dragged area).
struct Choice {
    QRect rect;
    quint32 window = 0;
    friend bool operator==(const Choice&, const Choice&) = default;
};

/// The display counts for `screen` only, and only from 1 on.
ScreenshotRequest request(CaptureMode mode, std::optional<int> display);

/// "Bildschirmfoto 2025-03-07 um 14.05.09.png" in the given zone (Gregorian).
QString fileName(const QDateTime& at, const QTimeZone& zone);
/// "Bildschirmaufnahme 2025-03-07 um 14.05.09.mov".
QString recordingName(const QDateTime& at, const QTimeZone& zone);

/// The name's stem and extension: the extension is what follows the last
/// "." (empty without one, and for a name that only begins with a dot).
std::pair<QString, QString> splitName(const QString& name);
/// The name itself, else "stem 2.ext", "stem 3.ext" … : the first whose path
/// in `folder` is not `taken` (any entry, directories too, occupies a name).
/// The file system is asked through `taken`; nothing is created.
QString freeURL(const QString& folder, const QString& name, const std::function<bool(const QString& path)>& taken);

} // namespace CapturePlan

QUELLIX_EXPORT_END
