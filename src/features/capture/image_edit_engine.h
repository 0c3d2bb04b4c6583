#pragma once

#include "kit/export.h"

#include "features/capture/rules/image_edit_plan.h"

#include <QImage>
#include <QString>

#include <variant>

QUELLIX_EXPORT_BEGIN

/// Turns an image file and an edit plan into a new picture, and writes such a
/// picture as PNG. No state; any thread.
namespace ImageEditEngine {

enum class Error { unreadable, emptyCrop, tooLarge, writeFailed };
/// The German sentence shown for an error.
QString description(Error error);
/// The sentence with the cause of a failed write at its end.
QString description(Error error, const QString& reason);

/// The file decoded once and upright (its orientation applied), as the
/// editor shows it and the renderer paints on it; refuses pictures whose
/// header promises more than the canvas limit allows.
std::variant<QImage, Error> load(const QString& path);

/// The plan applied to a decoded picture: cut, boxes in solid black, white
/// border, watermark. The result is ARGB32 premultiplied.
std::variant<QImage, Error> render(const QImage& source, const ImageEditPlan& plan);
std::variant<QImage, Error> render(const QString& path, const ImageEditPlan& plan);

/// Writes the picture as PNG at the path, replacing the file there only once
/// the new one is on the disk; on failure the old file is untouched and
/// `reason` says why in German.
std::optional<Error> save(const QImage& image, const QString& path, QString* reason = nullptr);

} // namespace ImageEditEngine

QUELLIX_EXPORT_END
