#pragma once

#include "kit/export.h"

#include "features/zeru/service/zeru_engine.h"

QUELLIX_EXPORT_BEGIN

/// The operations the media library offers, behind ZeruBackend. Any thread.
namespace MediaOps {

using ZeruEngine::Cancel;
using ZeruEngine::Result;

Result<QUrl> crop(const QUrl& image, ZeruEngine::Ratio ratio);
Result<QUrl> stripMetadata(const QUrl& image);
Result<QUrl> shrink(const QUrl& image, double underMB);
Result<QUrl> upscaleImage(const QUrl& image, int factor);
Result<QUrl> jpeg(const QUrl& image, int maxPixel, const QString& tag, double quality);
Result<QUrl> convert(const QUrl& image, ZeruEngine::ImageFormat format);

Result<QUrl> makePDF(const QList<QUrl>& sources);
Result<QList<QUrl>> splitPDF(const QUrl& pdf);
/// The page count of a PDF, or nothing when it does not open (also for the fuzzer).
std::optional<int> pdfPages(const QString& path);

Result<QUrl> upscaleVideo(const QUrl& video, const Cancel* cancel);
Result<QUrl> joinVideos(const QList<QUrl>& clips, const Cancel* cancel);
double duration(const QUrl& media);
ZeruEngine::MediaInfo probe(const QUrl& media);
Result<QUrl> exportMedia(const QUrl& media, ZeruEngine::MediaTarget target, std::optional<double> start,
                         std::optional<double> end, const Cancel* cancel);
Result<QUrl> exportGIF(const QUrl& movie, std::optional<double> start, std::optional<double> end, const Cancel* cancel);

bool writeTestMovie(const QString& path, int seconds, int width, int height);

} // namespace MediaOps

QUELLIX_EXPORT_END
