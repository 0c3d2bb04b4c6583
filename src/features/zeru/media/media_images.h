#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <vips/vips8>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// libvips and exiv2 behind the image operations. Any thread.
namespace MediaImages {

/// Starts libvips once: only the loaders of the formats the converter
/// reads (JPEG, PNG, GIF, TIFF, WebP, HEIF), no operation cache.
void init();

/// The most pixels a source may declare before it is decoded.
inline constexpr qint64 pixelCap = 300'000'000;

/// Metadata that a result keeps: EXIF and XMP without location, orientation
/// or preview, IPTC and the colour profile unchanged.
struct Metadata {
    QByteArray exif; ///< "Exif\0\0" + TIFF structure, or empty
    QByteArray xmp;
    QByteArray iptc;
    QByteArray icc;
};

struct Decoded {
    vips::VImage image;
    Metadata kept;
};

/// Checks the header against the pixel cap, then decodes upright (orientation
/// applied), at most `maxPixel` on the long side (never enlarged).
ZeruEngine::Result<Decoded> decode(const QString& path, std::optional<int> maxPixel = std::nullopt);

/// The header check alone: the declared size, or the failure.
ZeruEngine::Result<QSize> header(const QString& path);

/// The kept metadata of a source's blobs.
Metadata kept(const QByteArray& exif, const QByteArray& xmp, const QByteArray& iptc, const QByteArray& icc);

/// Writes the image in the format at the quality (0…1) with the metadata (or
/// none) to `path`; false with nothing usable written on failure.
bool save(const vips::VImage& image, ZeruEngine::ImageFormat format, double quality, const Metadata* metadata,
          const QString& path);
/// A JPEG in memory; empty on failure.
QByteArray jpegBytes(const vips::VImage& image, double quality, const Metadata* metadata);

/// The formats whose saver is present.
QList<ZeruEngine::ImageFormat> writable();

/// The first image's properties (see ZeruBackend::imageProperties).
QVariantMap properties(const QString& path);

} // namespace MediaImages

QUELLIX_EXPORT_END
