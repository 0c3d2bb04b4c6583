#pragma once

#include "kit/export.h"

#include <QList>
#include <QLocale>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

QUELLIX_EXPORT_BEGIN

/// The converter's shared vocabulary: what a file is, the writable image
/// formats, crop ratios, media targets, the one-click presets, the engine's
/// failures and the tags results are named with. Pure; any thread.
namespace ZeruEngine {

/// What a file is, judged by its name's extension alone.
enum class Kind { image, video, audio, pdf, other };
Kind kind(const QUrl& file);
Kind kindOfExtension(const QString& extension);

enum class ImageFormat { jpeg, png, heic, tiff, webp };
/// Every format in declaration order.
QList<ImageFormat> allFormats();
/// "JPEG", "PNG", "HEIC", "TIFF", "WebP".
QString rawValue(ImageFormat format);
/// "jpg", "png", "heic", "tiff", "webp".
QString ext(ImageFormat format);
/// The format results of image operations keep: the source's own where it
/// can be written, else JPEG.
ImageFormat sameFormat(const QUrl& source, const QList<ImageFormat>& writable);

enum class Ratio { square, portrait, wide, tall };
QList<Ratio> allRatios();
/// "1:1", "4:5", "16:9", "9:16".
QString rawValue(Ratio ratio);
/// Width ÷ height.
double value(Ratio ratio);
/// The centred crop of a w × h image to the ratio (the whole image when it
/// already has it).
QRect cropRect(int width, int height, Ratio ratio);
/// "1x1", "4x5", "16x9", "9x16".
QString cropTag(Ratio ratio);

/// What an export makes of each video or audio file.
enum class MediaTarget { mp4, mov, m4a, gif, web, send };
QList<MediaTarget> allTargets();
QString tag(MediaTarget target);
QString ext(MediaTarget target);

/// The one-click cards for images and PDFs.
enum class Preset { webImage, sendImage, printPDF };

/// Tags of the named results.
QString shrinkTag(double megabytes, const QLocale& locale);
QString upscaleTag(int factor);
QString joinPDFTag(int sources);
QString pageTag(int pageNumber);
QString joinVideosTag(int clips);
inline constexpr const char* trimmedTag = "gekürzt";

/// The byte limit of "shrink under n MB" (decimal megabytes), or nothing for
/// a size that is not a finite positive number or whose byte count does not
/// fit a signed 64-bit integer.
std::optional<qint64> byteLimit(double megabytes);

/// The metadata rule of every conversion, by exiv2 key ("Exif.GPSInfo.…",
/// "Xmp.exif.GPSLatitude", "Exif.Image.Orientation", "Exif.Thumbnail.…"):
/// location, orientation (the pixels are upright) and the embedded preview
/// (a crop must not carry the whole photo) go; everything else stays.
bool keepsMetadata(const QString& key);

/// The engine's errors, with the German sentence the user reads.
struct Failure {
    enum class Kind { exportFailed, unreadable, unsupported };
    Kind kind = Kind::exportFailed;
    /// Short German reason or format name, for exportFailed.
    QString reason;

    static Failure exportFailed(const QString& reason) { return {Kind::exportFailed, reason}; }
    static Failure unreadable() { return {Kind::unreadable, {}}; }
    static Failure unsupported() { return {Kind::unsupported, {}}; }
    QString description() const;
    bool operator==(const Failure&) const = default;
};

/// A value or the failure that prevented it.
template <class T>
class Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure failure) : m_state(std::move(failure)) {}
    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    const Failure& failure() const { return std::get<Failure>(m_state); }
    /// The failure's sentence, empty on success.
    QString error() const { return ok() ? QString() : failure().description(); }

private:
    std::variant<T, Failure> m_state;
};

/// The even frame size a joined film takes from its first clip (at least 2 × 2).
QSize evenRenderSize(double width, double height);
/// Where a clip of the given size sits when fitted whole and centred into
/// the frame (bars on the short sides).
QRectF fittedRect(const QSizeF& clip, const QSizeF& frame);

/// The time range a trimmed export cuts: start (absent or negative: 0) to end
/// (absent: the duration; at most the duration). Nothing unless start < end.
std::optional<std::pair<double, double>> trimRange(std::optional<double> start, std::optional<double> end, double duration);

} // namespace ZeruEngine

inline size_t qHash(ZeruEngine::Kind kind, size_t seed = 0) { return ::qHash(static_cast<int>(kind), seed); }

QUELLIX_EXPORT_END
