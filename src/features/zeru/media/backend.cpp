#include "features/zeru/media/media_images.h"
#include "features/zeru/media/media_ops.h"
#include "features/zeru/media/pending_file.h"
#include "features/zeru/service/zeru_backend.h"

#include <exiv2/exiv2.hpp>

#include <QFile>

#include <cmath>

namespace {

QVariantMap imageProperties(const QString& path) { return MediaImages::properties(path); }

/// "47.37" as degrees, minutes and seconds in whole hundredths of a second.
std::string dms(double degrees)
{
    const int d = static_cast<int>(degrees);
    const double minutes = (degrees - d) * 60;
    const int m = static_cast<int>(minutes);
    const long s = std::lround((minutes - m) * 60 * 100);
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/100";
}

bool writeTestPNG(const QString& path, const QByteArray& rgb, int width, int height, const QString& comment,
                  std::optional<double> latitude)
{
    MediaImages::init();
    if (width < 1 || height < 1 || rgb.size() < qsizetype(width) * height * 3)
        return false;
    try {
        Exiv2::ExifData exif;
        exif["Exif.Photo.UserComment"] = "charset=Ascii " + comment.toStdString();
        if (latitude) {
            exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
            Exiv2::URationalValue value;
            value.read(dms(*latitude));
            exif["Exif.GPSInfo.GPSLatitude"] = value;
        }
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        const QByteArray exifBytes = QByteArray("Exif\0\0", 6)
                                     + QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.size()));
        vips::VImage image = vips::VImage::new_from_memory(const_cast<char*>(rgb.constData()), size_t(width) * height * 3,
                                                           width, height, 3, VIPS_FORMAT_UCHAR)
                                 .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        vips_image_set_blob_copy(image.get_image(), VIPS_META_EXIF_NAME, exifBytes.constData(), size_t(exifBytes.size()));
        image.pngsave(QFile::encodeName(path).constData(), vips::VImage::option()->set("compression", 1));
        return true;
    } catch (const std::exception&) {
        vips_error_clear();
        return false;
    }
}

const ZeruBackend table{
    zeruBackendVersion,
    &MediaImages::writable,
    &MediaOps::crop,
    &MediaOps::stripMetadata,
    &MediaOps::shrink,
    &MediaOps::upscaleImage,
    &MediaOps::jpeg,
    &MediaOps::convert,
    &MediaOps::makePDF,
    &MediaOps::splitPDF,
    &MediaOps::upscaleVideo,
    &MediaOps::joinVideos,
    &MediaOps::duration,
    &MediaOps::probe,
    [](const QUrl& pdf) { return MediaOps::pdfPages(localPath(pdf)); },
    &MediaOps::exportMedia,
    &MediaOps::exportGIF,
    &imageProperties,
    &writeTestPNG,
    &MediaOps::writeTestMovie,
};

} // namespace

extern "C" QUELLIX_EXPORT const ZeruBackend* quellix_zeru_backend() { return &table; }
