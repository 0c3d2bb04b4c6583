#pragma once

#include "kit/export.h"

#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Media the self test makes on the spot in its data folder, and readers of
/// what the checks compare. The makers return the written file's path, or
/// nothing when it could not be made; they replace a file at the path and
/// never print. Main thread; each call blocks until its file is complete.
namespace SelfTest {

/// A PNG of width × height: a pink background with 4000 coloured squares
/// of 24 × 24, an Exif user comment "Test" and, with `gps`, a GPS latitude
/// of 47.37 north.
std::optional<QString> makeImage(const QString& path, int width, int height, bool gps);
/// A QuickTime H.264 movie of seconds × 10 flat grey frames at 10 frames a
/// second, each lighter than the one before; no sound.
std::optional<QString> makeVideo(const QString& path, int seconds, int width, int height);
/// One second of a 440 Hz tone as 16-bit stereo AIFF at 44.1 kHz.
std::optional<QString> makeSound(const QString& path);

/// The first image's pixel size; (0, 0) when unreadable.
QSizeF pixelSize(const QString& path);
/// The first image's properties ("PixelWidth", "{Exif}", "{GPS}" …); empty when unreadable.
QVariantMap properties(const QString& path);
/// The Exif user comment of the first image, if any.
std::optional<QString> exif(const QString& path);

} // namespace SelfTest

QUELLIX_EXPORT_END
