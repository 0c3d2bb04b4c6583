#include "features/zeru/media/media_images.h"

#include <exiv2/exiv2.hpp>

#include <QFile>

#include <cmath>
#include <mutex>

using ZeruEngine::Failure;
using ZeruEngine::ImageFormat;
using vips::VImage;
using vips::VOption;

namespace MediaImages {

namespace {

const char* const readable[] = {"VipsForeignLoadJpeg", "VipsForeignLoadPng",  "VipsForeignLoadNsgif",
                                "VipsForeignLoadTiff", "VipsForeignLoadWebp", "VipsForeignLoadHeif"};

QByteArray blob(const VImage& image, const char* field)
{
    if (image.get_typeof(field) == 0)
        return {};
    size_t length = 0;
    const void* data = nullptr;
    if (vips_image_get_blob(image.get_image(), field, &data, &length) != 0 || !data)
        return {};
    return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length));
}

void setBlob(VImage& image, const char* field, const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        vips_image_set_blob_copy(image.get_image(), field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

/// A copy without any metadata field, then with exactly the kept ones.
VImage withMetadata(const VImage& image, const Metadata* metadata)
{
    VImage out = image.copy();
    gchar** fields = vips_image_get_fields(out.get_image());
    for (gchar** f = fields; f && *f; ++f) {
        const QByteArray name(*f);
        if (name.endsWith("-data") || name.startsWith("exif-") || name == "orientation" || name.startsWith("png-comment")
            || name.startsWith("heif-") || name == "xres-unit")
            vips_image_remove(out.get_image(), *f);
    }
    g_strfreev(fields);
    if (metadata) {
        setBlob(out, VIPS_META_EXIF_NAME, metadata->exif);
        setBlob(out, VIPS_META_XMP_NAME, metadata->xmp);
        setBlob(out, VIPS_META_IPTC_NAME, metadata->iptc);
        setBlob(out, VIPS_META_ICC_NAME, metadata->icc);
    }
    return out;
}

Exiv2::ExifData exifOf(const QByteArray& exif, Exiv2::ByteOrder* order)
{
    Exiv2::ExifData data;
    *order = Exiv2::littleEndian;
    if (exif.size() <= 6 || !exif.startsWith(QByteArray("Exif\0\0", 6)))
        return data;
    const auto* bytes = reinterpret_cast<const Exiv2::byte*>(exif.constData()) + 6;
    *order = Exiv2::ExifParser::decode(data, bytes, static_cast<uint32_t>(exif.size() - 6));
    return data;
}

QByteArray filteredExif(const QByteArray& exif)
{
    try {
        Exiv2::ByteOrder order;
        Exiv2::ExifData data = exifOf(exif, &order);
        if (data.empty())
            return {};
        Exiv2::ExifThumb(data).erase();
        for (auto it = data.begin(); it != data.end();) {
            if (ZeruEngine::keepsMetadata(QString::fromStdString(it->key())))
                ++it;
            else
                it = data.erase(it);
        }
        if (data.empty())
            return {};
        Exiv2::Blob out;
        Exiv2::ExifParser::encode(out, order, data);
        return QByteArray("Exif\0\0", 6) + QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
    } catch (const std::exception&) {
        // A broken EXIF block is dropped, never copied.
        return {};
    }
}

QByteArray filteredXmp(const QByteArray& xmp)
{
    try {
        Exiv2::XmpData data;
        if (xmp.isEmpty() || Exiv2::XmpParser::decode(data, xmp.toStdString()) != 0)
            return {};
        for (auto it = data.begin(); it != data.end();) {
            if (ZeruEngine::keepsMetadata(QString::fromStdString(it->key())))
                ++it;
            else
                it = data.erase(it);
        }
        std::string packet;
        if (data.empty() || Exiv2::XmpParser::encode(packet, data, Exiv2::XmpParser::useCompactFormat) != 0)
            return {};
        return QByteArray::fromStdString(packet);
    } catch (const std::exception&) {
        return {};
    }
}

/// The IPTC records of a Photoshop resource block (as JPEG files carry it).
Exiv2::IptcData iptcOf(const QByteArray& irb)
{
    Exiv2::IptcData data;
    QByteArray block = irb;
    if (block.startsWith(QByteArray("Photoshop 3.0\0", 14)))
        block.remove(0, 14);
    const auto* bytes = reinterpret_cast<const Exiv2::byte*>(block.constData());
    const Exiv2::byte* record = nullptr;
    uint32_t header = 0, size = 0;
    if (!block.isEmpty() && Exiv2::Photoshop::locateIptcIrb(bytes, block.size(), &record, &header, &size) == 0 && record)
        Exiv2::IptcParser::decode(data, record + header, size);
    return data;
}

/// vips' TIFF writer keeps no EXIF and no IPTC: exiv2 adds them to the file.
void addTiffMetadata(const QString& path, const Metadata& metadata)
{
    try {
        Exiv2::ByteOrder order;
        const Exiv2::ExifData exif = exifOf(metadata.exif, &order);
        const Exiv2::IptcData iptc = iptcOf(metadata.iptc);
        if (exif.empty() && iptc.empty())
            return;
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData& target = image->exifData();
        for (const auto& datum : exif) {
            // The file's own structure (size, strips, compression) stays.
            if (datum.groupName() != "Image")
                target.add(datum);
        }
        image->setIptcData(iptc);
        image->writeMetadata();
    } catch (const std::exception&) {
    }
}

/// Without metadata the writers add none of their own either.
VOption* saveOptions(ImageFormat format, double quality, bool metadata)
{
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    VOption* o = VImage::option()->set("strip", !metadata);
    switch (format) {
    case ImageFormat::jpeg:
        return o->set("Q", q)->set("optimize_coding", true);
    case ImageFormat::png:
        return o->set("compression", 6);
    case ImageFormat::heic:
        return o->set("Q", q)->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC);
    case ImageFormat::tiff:
        return o->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW);
    case ImageFormat::webp:
        return o->set("Q", q);
    }
    return o;
}

/// JPEG has no alpha and 8 bits: flattened on white, cast down.
VImage forFormat(VImage image, ImageFormat format)
{
    if (image.format() != VIPS_FORMAT_UCHAR && (format == ImageFormat::jpeg || format == ImageFormat::heic || format == ImageFormat::webp))
        image = image.colourspace(image.bands() >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W);
    if (format == ImageFormat::jpeg && image.has_alpha())
        image = image.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
    return image;
}

} // namespace

void init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VIPS_INIT("quellix");
        vips_cache_set_max(0);
        vips_block_untrusted_set(TRUE);
        // Dropped files are outside input: only the loaders of the formats
        // we read are open, none that runs scripts or reads other files.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* name : readable)
            vips_operation_block_set(name, FALSE);
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

Metadata kept(const QByteArray& exif, const QByteArray& xmp, const QByteArray& iptc, const QByteArray& icc)
{
    return {filteredExif(exif), filteredXmp(xmp), iptc, icc};
}

ZeruEngine::Result<QSize> header(const QString& path)
{
    init();
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || !vips_foreign_find_load(name.constData())) {
        vips_error_clear();
        return Failure::unreadable();
    }
    try {
        const VImage image = VImage::new_from_file(name.constData(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const qint64 pixels = qint64(image.width()) * image.height();
        if (image.width() < 1 || image.height() < 1)
            return Failure::unreadable();
        if (pixels > pixelCap)
            return Failure::exportFailed(QStringLiteral("Das Bild hat zu viele Pixel"));
        return QSize(image.width(), image.height());
    } catch (const vips::VError&) {
        vips_error_clear();
        return Failure::unreadable();
    }
}

ZeruEngine::Result<Decoded> decode(const QString& path, std::optional<int> maxPixel)
{
    const auto size = header(path);
    if (!size.ok())
        return size.failure();
    const QByteArray name = QFile::encodeName(path);
    try {
        const VImage source = VImage::new_from_file(name.constData());
        const int longSide = std::max({1, size.value().width(), size.value().height()});
        const int target = maxPixel ? std::max(1, std::min(*maxPixel, longSide)) : longSide;
        // The thumbnail path shrinks on load and turns the pixels upright.
        VImage image = VImage::thumbnail(name.constData(), target,
                                         VImage::option()
                                             ->set("height", target)
                                             ->set("size", VIPS_SIZE_DOWN)
                                             ->set("fail_on", VIPS_FAIL_ON_ERROR));
        // Decoded now, so a damaged file fails here and not halfway through
        // writing the result.
        image = image.copy_memory();
        Decoded out{image, kept(blob(source, VIPS_META_EXIF_NAME), blob(source, VIPS_META_XMP_NAME),
                                blob(source, VIPS_META_IPTC_NAME), blob(source, VIPS_META_ICC_NAME))};
        return out;
    } catch (const vips::VError&) {
        vips_error_clear();
        return Failure::unreadable();
    }
}

bool save(const VImage& image, ImageFormat format, double quality, const Metadata* metadata, const QString& path)
{
    try {
        const VImage out = withMetadata(forFormat(image, format), metadata);
        const QByteArray name = QFile::encodeName(path);
        VOption* options = saveOptions(format, quality, metadata != nullptr);
        switch (format) {
        case ImageFormat::jpeg:
            out.jpegsave(name.constData(), options);
            break;
        case ImageFormat::png:
            out.pngsave(name.constData(), options);
            break;
        case ImageFormat::heic:
            out.heifsave(name.constData(), options);
            break;
        case ImageFormat::tiff:
            out.tiffsave(name.constData(), options);
            if (metadata)
                addTiffMetadata(path, *metadata);
            break;
        case ImageFormat::webp:
            out.webpsave(name.constData(), options);
            break;
        }
        return true;
    } catch (const vips::VError&) {
        vips_error_clear();
        return false;
    }
}

QByteArray jpegBytes(const VImage& image, double quality, const Metadata* metadata)
{
    try {
        const VImage out = withMetadata(forFormat(image, ImageFormat::jpeg), metadata);
        VipsBlob* data = out.jpegsave_buffer(saveOptions(ImageFormat::jpeg, quality, metadata != nullptr));
        size_t length = 0;
        const void* bytes = vips_blob_get(data, &length);
        QByteArray result(static_cast<const char*>(bytes), static_cast<qsizetype>(length));
        vips_area_unref(VIPS_AREA(data));
        return result;
    } catch (const vips::VError&) {
        vips_error_clear();
        return {};
    }
}

QList<ImageFormat> writable()
{
    init();
    QList<ImageFormat> out;
    for (ImageFormat f : ZeruEngine::allFormats()) {
        const QByteArray probe = "x." + ZeruEngine::ext(f).toLatin1();
        if (vips_foreign_find_save(probe.constData()))
            out.append(f);
        vips_error_clear();
    }
    return out;
}

QVariantMap properties(const QString& path)
{
    QVariantMap out;
    const auto size = header(path);
    if (!size.ok())
        return out;
    out.insert(QStringLiteral("PixelWidth"), size.value().width());
    out.insert(QStringLiteral("PixelHeight"), size.value().height());
    try {
        const VImage image = VImage::new_from_file(QFile::encodeName(path).constData());
        out.insert(QStringLiteral("FrameCount"), image.get_typeof(VIPS_META_N_PAGES) ? image.get_int(VIPS_META_N_PAGES) : 1);
        if (image.get_typeof(VIPS_META_ORIENTATION))
            out.insert(QStringLiteral("Orientation"), image.get_int(VIPS_META_ORIENTATION));
        Exiv2::ByteOrder order;
        const Exiv2::ExifData data = exifOf(blob(image, VIPS_META_EXIF_NAME), &order);
        QVariantMap exif, gps, tiff;
        for (const auto& datum : data) {
            const QString tag = QString::fromStdString(datum.tagName());
            QVariant value = QString::fromStdString(datum.toString());
            if (datum.groupName() == "GPSInfo") {
                if (datum.tagName() == "GPSLatitude" && datum.count() == 3)
                    value = datum.toFloat(0) + datum.toFloat(1) / 60.0 + datum.toFloat(2) / 3600.0;
                gps.insert(tag, value);
            } else if (datum.groupName() == "Photo") {
                if (datum.tagName() == "UserComment") {
                    Exiv2::CommentValue comment;
                    comment.read(datum.toString());
                    value = QString::fromStdString(comment.comment());
                }
                exif.insert(tag, value);
            } else if (datum.groupName() == "Image") {
                tiff.insert(tag, value);
            } else if (datum.groupName() == "Thumbnail") {
                out.insert(QStringLiteral("{Thumbnail}"), true);
            }
        }
        if (!exif.isEmpty())
            out.insert(QStringLiteral("{Exif}"), exif);
        if (!gps.isEmpty())
            out.insert(QStringLiteral("{GPS}"), gps);
        if (!tiff.isEmpty())
            out.insert(QStringLiteral("{TIFF}"), tiff);
        if (!blob(image, VIPS_META_IPTC_NAME).isEmpty())
            out.insert(QStringLiteral("{IPTC}"), true);
        if (!blob(image, VIPS_META_ICC_NAME).isEmpty())
            out.insert(QStringLiteral("{ICC}"), true);
    } catch (const std::exception&) {
        vips_error_clear();
    }
    return out;
}

} // namespace MediaImages
