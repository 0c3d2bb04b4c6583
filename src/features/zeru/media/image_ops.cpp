#include "features/zeru/media/media_images.h"
#include "features/zeru/media/media_ops.h"
#include "features/zeru/media/pending_file.h"
#include "features/zeru/rules/upscale_plan.h"

#include <QFile>
#include <QLocale>

#include <cmath>
#include <unistd.h>

using namespace ZeruEngine;
using MediaImages::Decoded;
using vips::VImage;

namespace MediaOps {

namespace {

/// Writes a decoded image beside the source under the tag.
Result<QUrl> write(const QUrl& source, const VImage& image, ImageFormat format, double quality,
                   const MediaImages::Metadata* metadata, const QString& tag)
{
    PendingFile file(source, ext(format));
    if (!file.valid())
        return PendingFile::folderFailure();
    if (!MediaImages::save(image, format, quality, metadata, file.path()))
        return Failure::exportFailed(rawValue(format));
    return file.commit(source, tag, ext(format));
}

Result<Decoded> open(const QUrl& image, std::optional<int> maxPixel = std::nullopt)
{
    const QString path = localPath(image);
    if (path.isEmpty())
        return Failure::unreadable();
    return MediaImages::decode(path, maxPixel);
}

ImageFormat resultFormat(const QUrl& source) { return sameFormat(source, MediaImages::writable()); }

} // namespace

Result<QUrl> crop(const QUrl& image, Ratio ratio)
{
    const auto decoded = open(image);
    if (!decoded.ok())
        return decoded.failure();
    const VImage& pixels = decoded.value().image;
    const QRect r = cropRect(pixels.width(), pixels.height(), ratio);
    if (r.width() < 1 || r.height() < 1)
        return Failure::unsupported();
    VImage cut;
    try {
        cut = pixels.crop(r.x(), r.y(), r.width(), r.height());
    } catch (const vips::VError&) {
        vips_error_clear();
        return Failure::unsupported();
    }
    return write(image, cut, resultFormat(image), 0.9, &decoded.value().kept, cropTag(ratio));
}

Result<QUrl> stripMetadata(const QUrl& image)
{
    const auto decoded = open(image);
    if (!decoded.ok())
        return decoded.failure();
    return write(image, decoded.value().image, resultFormat(image), 0.92, nullptr, QStringLiteral("ohne Metadaten"));
}

Result<QUrl> jpeg(const QUrl& image, int maxPixel, const QString& tag, double quality)
{
    const auto decoded = open(image, maxPixel);
    if (!decoded.ok())
        return decoded.failure();
    return write(image, decoded.value().image, ImageFormat::jpeg, quality, &decoded.value().kept, tag);
}

Result<QUrl> convert(const QUrl& image, ImageFormat format)
{
    if (!MediaImages::writable().contains(format))
        return Failure::unsupported();
    const auto decoded = open(image);
    if (!decoded.ok())
        return decoded.failure();
    return write(image, decoded.value().image, format, 0.85, &decoded.value().kept, rawValue(format));
}

Result<QUrl> shrink(const QUrl& image, double underMB)
{
    const auto limit = byteLimit(underMB);
    if (!limit)
        return Failure::unsupported();
    auto decoded = open(image);
    if (!decoded.ok())
        return decoded.failure();
    const QString tag = shrinkTag(underMB, QLocale());
    const MediaImages::Metadata kept = decoded.value().kept;
    VImage current = decoded.value().image;
    for (int pass = 0; pass < 8; ++pass) {
        for (double quality : {0.85, 0.7, 0.55, 0.4}) {
            const QByteArray bytes = MediaImages::jpegBytes(current, quality, &kept);
            if (bytes.isEmpty())
                return Failure::exportFailed(QStringLiteral("JPEG"));
            if (bytes.size() <= *limit) {
                PendingFile file(image, QStringLiteral("jpg"));
                QFile out(file.path());
                if (!file.valid() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()
                    || ::fsync(out.handle()) != 0)
                    return PendingFile::folderFailure();
                out.close();
                return file.commit(image, tag, QStringLiteral("jpg"));
            }
        }
        // A fresh decode at 0.8 of the long side, not a resample of the
        // previous, already smaller image.
        const int next = static_cast<int>(std::max(current.width(), current.height()) * 0.8);
        auto smaller = open(image, std::max(1, next));
        if (!smaller.ok())
            return smaller.failure();
        current = smaller.value().image;
    }
    return Failure::exportFailed(QStringLiteral("zu gross"));
}

Result<QUrl> upscaleImage(const QUrl& image, int factor)
{
    const auto decoded = open(image);
    if (!decoded.ok())
        return decoded.failure();
    const VImage& pixels = decoded.value().image;
    const UpscalePlan::Size plan = UpscalePlan::imageSize(pixels.width(), pixels.height(), factor);
    if (plan.factor <= 1.01)
        return Failure::exportFailed(QStringLiteral("Das Bild ist schon sehr gross"));
    VImage enlarged;
    try {
        // Lanczos to the exact planned size, then a mild sharpening of the
        // luminance only.
        enlarged = pixels
                       .resize(double(plan.width) / pixels.width(),
                               VImage::option()
                                   ->set("vscale", double(plan.height) / pixels.height())
                                   ->set("kernel", VIPS_KERNEL_LANCZOS3))
                       .sharpen(VImage::option()->set("sigma", 1.2)->set("m1", 0.0)->set("m2", 1.0));
        if (enlarged.width() > plan.width || enlarged.height() > plan.height)
            enlarged = enlarged.crop(0, 0, std::min(plan.width, enlarged.width()), std::min(plan.height, enlarged.height()));
    } catch (const vips::VError&) {
        vips_error_clear();
        return Failure::exportFailed(QStringLiteral("Skalieren"));
    }
    return write(image, enlarged, resultFormat(image), 0.92, &decoded.value().kept, upscaleTag(factor));
}

} // namespace MediaOps
