#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"

#include <QFuture>
#include <QList>
#include <QUrl>

#include <atomic>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The file converter's engine: every operation reads its sources, writes a
/// new file beside the first one under a free name ("Foto (Web).jpg") and
/// returns it, or the failure with its German sentence. Nothing is ever
/// overwritten or deleted, and a failed or cancelled operation leaves no file
/// at the result name (results are written to a hidden temporary and moved
/// into place only when complete).
///
/// Every operation blocks its thread for as long as the work takes: call it
/// from a worker thread (QtConcurrent, QThreadPool), never from the main
/// thread. Operations hold no shared state and may run in parallel. The
/// image, PDF and media libraries behind them are loaded on first use.
namespace ZeruEngine {

/// Set to true from any thread to stop a running media operation at the
/// next frame; it then fails with exportFailed "Abgebrochen".
using Cancel = std::atomic<bool>;

/// The image formats this system can write, in declaration order.
QList<ImageFormat> writable();
/// The same, asked once for the whole run on a worker thread (the first
/// asking loads the media library, over half a second): for views, which
/// must not wait for it. Main thread.
const QFuture<QList<ImageFormat>>& writableLater();

/// The free result location beside a source (the real file system decides).
QUrl output(const QUrl& source, const QString& tag, const QString& ext);

// Images
Result<QUrl> crop(const QUrl& image, Ratio ratio);
Result<QUrl> stripMetadata(const QUrl& image);
Result<QUrl> shrink(const QUrl& image, double underMB);
Result<QUrl> upscaleImage(const QUrl& image, int factor);
/// A JPEG at most `maxPixel` on its long side (smaller images keep their size).
Result<QUrl> jpeg(const QUrl& image, int maxPixel, const QString& tag, double quality);
/// Full size in another format, tagged with the format's raw value.
Result<QUrl> convert(const QUrl& image, ImageFormat format);

// PDFs
/// One PDF of the images and PDF pages in order, beside the first source.
Result<QUrl> makePDF(const QList<QUrl>& sources);
/// One PDF per page, in page order.
Result<QList<QUrl>> splitPDF(const QUrl& pdf);

// Video and audio
/// Twice the size, at most into 3840 × 2160 (turned for portrait), as MP4.
Result<QUrl> upscaleVideo(const QUrl& video, const Cancel* cancel = nullptr);
/// The clips in order as one MP4 the size and rate of the first.
Result<QUrl> joinVideos(const QList<QUrl>& clips, const Cancel* cancel = nullptr);
/// The length in seconds; 0 for anything that is no readable media file.
double duration(const QUrl& media);
/// What a media file holds: its length, the shown size of its picture (none
/// without video) and whether it has sound. Zero length when unreadable.
struct MediaInfo {
    double duration = 0;
    std::optional<QSize> videoSize;
    bool audio = false;
};
MediaInfo probe(const QUrl& media);
/// The page count of a PDF; nothing when it does not open.
std::optional<int> pageCount(const QUrl& pdf);
/// The whole file, or the range from start to end (tagged "gekürzt"), as
/// the target's format. The GIF target is exportGIF().
Result<QUrl> exportMedia(const QUrl& media, MediaTarget target, std::optional<double> start = std::nullopt,
                         std::optional<double> end = std::nullopt, const Cancel* cancel = nullptr);
/// An animated GIF of the range (at most 12 s from start, 10 frames a
/// second, at most 480 px, looping) beside the movie. Without start and end
/// the first 12 seconds. On failure the German sentence is in error().
Result<QUrl> exportGIF(const QUrl& movie, std::optional<double> start = std::nullopt,
                       std::optional<double> end = std::nullopt, const Cancel* cancel = nullptr);

} // namespace ZeruEngine

QUELLIX_EXPORT_END
