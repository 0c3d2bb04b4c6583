#include "features/zeru/rules/zeru_types.h"

#include <cmath>
#include <limits>

namespace ZeruEngine {

namespace {

// The extensions of each kind.
const QSet<QString>& extensions(Kind kind)
{
    // Images: only what the engine's loaders read, so nothing is offered
    // that can only fail.
    static const QSet<QString> images{"jpg", "jpeg", "jpe", "jfif", "png", "gif", "tif", "tiff", "heic", "heif", "hif", "webp", "avif"};
    static const QSet<QString> videos{"mov", "mp4", "m4v", "avi", "mkv", "webm", "mpg", "mpeg", "m2v", "3gp", "3g2",
                                      "ts", "mts", "m2ts", "wmv", "flv", "ogv", "dv", "vob", "mxf", "qt"};
    static const QSet<QString> audio{"mp3", "m4a", "m4b", "aac", "wav", "aif", "aiff", "aifc", "flac", "ogg", "oga",
                                     "opus", "caf", "wma", "amr", "ac3", "mka", "au", "snd"};
    static const QSet<QString> pdf{"pdf"};
    static const QSet<QString> none;
    switch (kind) {
    case Kind::image:
        return images;
    case Kind::video:
        return videos;
    case Kind::audio:
        return audio;
    case Kind::pdf:
        return pdf;
    case Kind::other:
        break;
    }
    return none;
}

QString extensionOf(const QUrl& file)
{
    const QString name = file.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

} // namespace

Kind kindOfExtension(const QString& extension)
{
    const QString e = extension.toLower();
    for (Kind k : {Kind::pdf, Kind::image, Kind::video, Kind::audio}) {
        if (extensions(k).contains(e))
            return k;
    }
    return Kind::other;
}

Kind kind(const QUrl& file) { return kindOfExtension(extensionOf(file)); }

QList<ImageFormat> allFormats()
{
    return {ImageFormat::jpeg, ImageFormat::png, ImageFormat::heic, ImageFormat::tiff, ImageFormat::webp};
}

QString rawValue(ImageFormat format)
{
    switch (format) {
    case ImageFormat::jpeg:
        return QStringLiteral("JPEG");
    case ImageFormat::png:
        return QStringLiteral("PNG");
    case ImageFormat::heic:
        return QStringLiteral("HEIC");
    case ImageFormat::tiff:
        return QStringLiteral("TIFF");
    case ImageFormat::webp:
        return QStringLiteral("WebP");
    }
    return {};
}

QString ext(ImageFormat format)
{
    return format == ImageFormat::jpeg ? QStringLiteral("jpg") : rawValue(format).toLower();
}

ImageFormat sameFormat(const QUrl& source, const QList<ImageFormat>& writable)
{
    const QString e = extensionOf(source);
    ImageFormat format = ImageFormat::jpeg;
    if (e == QLatin1String("png"))
        format = ImageFormat::png;
    else if (e == QLatin1String("heic") || e == QLatin1String("heif"))
        format = ImageFormat::heic;
    else if (e == QLatin1String("tif") || e == QLatin1String("tiff"))
        format = ImageFormat::tiff;
    else if (e == QLatin1String("webp"))
        format = ImageFormat::webp;
    // A format this system cannot write falls back to JPEG rather than fail.
    return writable.contains(format) ? format : ImageFormat::jpeg;
}

QList<Ratio> allRatios() { return {Ratio::square, Ratio::portrait, Ratio::wide, Ratio::tall}; }

QString rawValue(Ratio ratio)
{
    switch (ratio) {
    case Ratio::square:
        return QStringLiteral("1:1");
    case Ratio::portrait:
        return QStringLiteral("4:5");
    case Ratio::wide:
        return QStringLiteral("16:9");
    case Ratio::tall:
        return QStringLiteral("9:16");
    }
    return {};
}

double value(Ratio ratio)
{
    switch (ratio) {
    case Ratio::square:
        return 1.0;
    case Ratio::portrait:
        return 0.8;
    case Ratio::wide:
        return 16.0 / 9.0;
    case Ratio::tall:
        return 0.5625;
    }
    return 1.0;
}

QRect cropRect(int width, int height, Ratio ratio)
{
    const double r = value(ratio);
    if (width < 1 || height < 1)
        return {0, 0, std::max(0, width), std::max(0, height)};
    if (static_cast<double>(width) / height > r) {
        const int w = static_cast<int>(std::round(r * height));
        const int x = static_cast<int>(std::round((width - w) * 0.5));
        return {x, 0, w, height};
    }
    const int h = static_cast<int>(std::round(width / r));
    const int y = static_cast<int>(std::round((height - h) * 0.5));
    return {0, y, width, h};
}

QString cropTag(Ratio ratio) { return rawValue(ratio).replace(QLatin1Char(':'), QLatin1Char('x')); }

QList<MediaTarget> allTargets()
{
    return {MediaTarget::mp4, MediaTarget::mov, MediaTarget::m4a, MediaTarget::gif, MediaTarget::web, MediaTarget::send};
}

QString tag(MediaTarget target)
{
    switch (target) {
    case MediaTarget::mp4:
        return QStringLiteral("MP4");
    case MediaTarget::mov:
        return QStringLiteral("MOV");
    case MediaTarget::m4a:
        return QStringLiteral("Audio");
    case MediaTarget::gif:
        return QStringLiteral("GIF");
    case MediaTarget::web:
        return QStringLiteral("Web");
    case MediaTarget::send:
        return QStringLiteral("Senden");
    }
    return {};
}

QString ext(MediaTarget target)
{
    switch (target) {
    case MediaTarget::mov:
        return QStringLiteral("mov");
    case MediaTarget::m4a:
        return QStringLiteral("m4a");
    case MediaTarget::gif:
        return QStringLiteral("gif");
    case MediaTarget::mp4:
    case MediaTarget::web:
    case MediaTarget::send:
        break;
    }
    return QStringLiteral("mp4");
}

QString shrinkTag(double megabytes, const QLocale& locale)
{
    // The shortest text that reads back as the number: no trailing zeros.
    return QStringLiteral("unter ") + locale.toString(megabytes, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" MB");
}

QString upscaleTag(int factor) { return QString::number(factor) + QLatin1Char('x'); }

QString joinPDFTag(int sources)
{
    return sources == 1 ? QStringLiteral("PDF") : QString::number(sources) + QStringLiteral(" Dateien");
}

QString pageTag(int pageNumber) { return QStringLiteral("Seite ") + QString::number(pageNumber); }

QString joinVideosTag(int clips) { return QStringLiteral("Film aus ") + QString::number(clips) + QStringLiteral(" Clips"); }

std::optional<qint64> byteLimit(double megabytes)
{
    if (!std::isfinite(megabytes) || megabytes <= 0)
        return std::nullopt;
    const double bytes = megabytes * 1'000'000.0;
    // 2^63 is the first double past the largest qint64.
    if (!(bytes < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<qint64>(bytes);
}

bool keepsMetadata(const QString& key)
{
    static const QStringList dropped{
        QStringLiteral("Exif.GPSInfo."),       QStringLiteral("Exif.Thumbnail."),   QStringLiteral("Exif.Image.Orientation"),
        QStringLiteral("Exif.Image.GPSTag"),   QStringLiteral("Xmp.exif.GPS"),      QStringLiteral("Xmp.tiff.Orientation"),
        QStringLiteral("Exif.Image2."),        QStringLiteral("Exif.Image3."),      QStringLiteral("Xmp.xmp.Thumbnails"),
        QStringLiteral("Exif.Image.JPEGInterchangeFormat"),
    };
    for (const QString& prefix : dropped) {
        if (key.startsWith(prefix))
            return false;
    }
    return true;
}

QString Failure::description() const
{
    switch (kind) {
    case Kind::exportFailed:
        return QStringLiteral("Umwandlung fehlgeschlagen: ") + reason;
    case Kind::unreadable:
        return QStringLiteral("Die Datei lässt sich nicht lesen.");
    case Kind::unsupported:
        return QStringLiteral("Diese Umwandlung ist für diese Datei nicht möglich.");
    }
    return {};
}

QSize evenRenderSize(double width, double height)
{
    const auto even = [](double side) { return std::max(2, 2 * static_cast<int>(std::round(std::abs(side) / 2))); };
    return {even(width), even(height)};
}

QRectF fittedRect(const QSizeF& clip, const QSizeF& frame)
{
    if (clip.width() <= 0 || clip.height() <= 0)
        return {QPointF(0, 0), frame};
    const double s = std::min(frame.width() / clip.width(), frame.height() / clip.height());
    const QSizeF size(clip.width() * s, clip.height() * s);
    return {QPointF((frame.width() - size.width()) * 0.5, (frame.height() - size.height()) * 0.5), size};
}

std::optional<std::pair<double, double>> trimRange(std::optional<double> start, std::optional<double> end, double duration)
{
    double s = start.value_or(0);
    if (!std::isfinite(s) || s < 0)
        s = 0;
    double e = end.value_or(duration);
    if (!std::isfinite(e) || e > duration)
        e = duration;
    if (!(s < e))
        return std::nullopt;
    return std::make_pair(s, e);
}

} // namespace ZeruEngine
