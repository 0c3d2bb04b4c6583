#include "features/zeru/service/zeru_backend.h"

#include "core/memory_return.h"
#include "core/module_library.h"
#include "features/zeru/rules/output_naming.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QLoggingCategory>


Q_LOGGING_CATEGORY(lcZeru, "ch.tarnwick.quellix.zeru")

namespace {

ZeruEngine::Failure missing() { return ZeruEngine::Failure::exportFailed(QStringLiteral("Die Medienbibliothek fehlt")); }

template <class T, class F, class... A>
ZeruEngine::Result<T> call(F ZeruBackend::*member, A&&... args)
{
    const ZeruBackend* b = ZeruBackend::get();
    if (!b)
        return missing();
    // Every job of the media library works on whole pictures or movies.
    const MemoryReturn::HeavyJob heavy;
    return (b->*member)(std::forward<A>(args)...);
}

} // namespace

const ZeruBackend* ZeruBackend::get(QString* error)
{
    return ModuleLibrary::openOnce<ZeruBackend>("libquellix_zeru_media.so", zeruBackendEntry, zeruBackendVersion, error);
}

namespace ZeruEngine {

QList<ImageFormat> writable()
{
    const ZeruBackend* b = ZeruBackend::get();
    return b ? b->writable() : QList<ImageFormat>();
}

const QFuture<QList<ImageFormat>>& writableLater()
{
    // The first asking loads the media library, a good part of a second of
    // work, on a thread of its own (a pool of its own, which waits for the
    // load at the end of the program). At the ordinary level: the load is
    // one long dlopen, which holds the dynamic loader's locks throughout,
    // and the window's thread takes them whenever it starts a thread (Qt's
    // painting hands pieces to new pool threads) or looks a library up. At a
    // lowered level the load crawled on a busy core while the window waited
    // for it: a settings page visited after this one took 120 to 180 ms in
    // place of 20.
    static QThreadPool ahead;
    static const QFuture<QList<ImageFormat>> formats = QtConcurrent::run(&ahead, [] {
        return writable();
    });
    return formats;
}

QUrl output(const QUrl& source, const QString& tag, const QString& ext)
{
    return OutputNaming::url(source, tag, ext, [](const QUrl& candidate) {
        return QFileInfo::exists(candidate.toLocalFile()) || QFileInfo(candidate.toLocalFile()).isSymLink();
    });
}

Result<QUrl> crop(const QUrl& image, Ratio ratio) { return call<QUrl>(&ZeruBackend::crop, image, ratio); }
Result<QUrl> stripMetadata(const QUrl& image) { return call<QUrl>(&ZeruBackend::stripMetadata, image); }
Result<QUrl> shrink(const QUrl& image, double underMB) { return call<QUrl>(&ZeruBackend::shrink, image, underMB); }
Result<QUrl> upscaleImage(const QUrl& image, int factor) { return call<QUrl>(&ZeruBackend::upscaleImage, image, factor); }
Result<QUrl> jpeg(const QUrl& image, int maxPixel, const QString& tag, double quality)
{
    return call<QUrl>(&ZeruBackend::jpeg, image, maxPixel, tag, quality);
}
Result<QUrl> convert(const QUrl& image, ImageFormat format) { return call<QUrl>(&ZeruBackend::convert, image, format); }
Result<QUrl> makePDF(const QList<QUrl>& sources) { return call<QUrl>(&ZeruBackend::makePDF, sources); }
Result<QList<QUrl>> splitPDF(const QUrl& pdf) { return call<QList<QUrl>>(&ZeruBackend::splitPDF, pdf); }
Result<QUrl> upscaleVideo(const QUrl& video, const Cancel* cancel)
{
    return call<QUrl>(&ZeruBackend::upscaleVideo, video, cancel);
}
Result<QUrl> joinVideos(const QList<QUrl>& clips, const Cancel* cancel)
{
    return call<QUrl>(&ZeruBackend::joinVideos, clips, cancel);
}
double duration(const QUrl& media)
{
    const ZeruBackend* b = ZeruBackend::get();
    return b ? b->duration(media) : 0;
}
MediaInfo probe(const QUrl& media)
{
    const ZeruBackend* b = ZeruBackend::get();
    return b ? b->probe(media) : MediaInfo();
}
std::optional<int> pageCount(const QUrl& pdf)
{
    const ZeruBackend* b = ZeruBackend::get();
    return b ? b->pageCount(pdf) : std::nullopt;
}
Result<QUrl> exportMedia(const QUrl& media, MediaTarget target, std::optional<double> start, std::optional<double> end,
                         const Cancel* cancel)
{
    if (target == MediaTarget::gif)
        return exportGIF(media, start, end, cancel);
    return call<QUrl>(&ZeruBackend::exportMedia, media, target, start, end, cancel);
}
Result<QUrl> exportGIF(const QUrl& movie, std::optional<double> start, std::optional<double> end, const Cancel* cancel)
{
    return call<QUrl>(&ZeruBackend::exportGIF, movie, start, end, cancel);
}

} // namespace ZeruEngine
