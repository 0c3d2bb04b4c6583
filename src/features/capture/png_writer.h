// PNG encoding that deflates bands of rows on the cores that are free: a tall
// stitched capture takes QImage's single-threaded writer about as long as the
// capture.
#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QImage>

QUELLIX_EXPORT_BEGIN

namespace PngWriter {

// The image as an 8-bit RGB PNG, or RGBA where it has an alpha channel.
// bands = 0 picks one per core; more bands than rows is clamped. Empty for a
// null image or when deflate fails. Any thread, a pool thread among them.
QByteArray encode(const QImage& image, int bands = 0);

} // namespace PngWriter

QUELLIX_EXPORT_END
