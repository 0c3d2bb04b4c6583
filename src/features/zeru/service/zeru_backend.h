#pragma once

#include "kit/export.h"

#include "features/zeru/service/zeru_engine.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

QUELLIX_EXPORT_BEGIN

/// The operations of the media library (libquellix_zeru_media.so), which
/// holds everything that needs libvips, exiv2, qpdf or FFmpeg. The program
/// opens it on first use, so a start that converts nothing loads none of
/// them. Any thread.
struct ZeruBackend {
    int version;

    QList<ZeruEngine::ImageFormat> (*writable)();
    ZeruEngine::Result<QUrl> (*crop)(const QUrl&, ZeruEngine::Ratio);
    ZeruEngine::Result<QUrl> (*stripMetadata)(const QUrl&);
    ZeruEngine::Result<QUrl> (*shrink)(const QUrl&, double);
    ZeruEngine::Result<QUrl> (*upscaleImage)(const QUrl&, int);
    ZeruEngine::Result<QUrl> (*jpeg)(const QUrl&, int, const QString&, double);
    ZeruEngine::Result<QUrl> (*convert)(const QUrl&, ZeruEngine::ImageFormat);
    ZeruEngine::Result<QUrl> (*makePDF)(const QList<QUrl>&);
    ZeruEngine::Result<QList<QUrl>> (*splitPDF)(const QUrl&);
    ZeruEngine::Result<QUrl> (*upscaleVideo)(const QUrl&, const ZeruEngine::Cancel*);
    ZeruEngine::Result<QUrl> (*joinVideos)(const QList<QUrl>&, const ZeruEngine::Cancel*);
    double (*duration)(const QUrl&);
    ZeruEngine::MediaInfo (*probe)(const QUrl&);
    std::optional<int> (*pageCount)(const QUrl&);
    ZeruEngine::Result<QUrl> (*exportMedia)(const QUrl&, ZeruEngine::MediaTarget, std::optional<double>,
                                            std::optional<double>, const ZeruEngine::Cancel*);
    ZeruEngine::Result<QUrl> (*exportGIF)(const QUrl&, std::optional<double>, std::optional<double>,
                                          const ZeruEngine::Cancel*);

    // Readers and writers of the self test's media.
    /// The first image's properties: "PixelWidth", "PixelHeight",
    /// "Orientation", "FrameCount", "{Exif}" and "{GPS}" maps (exiv2 tag
    /// names as keys); empty when unreadable.
    QVariantMap (*imageProperties)(const QString& path);
    /// Writes 8-bit RGB pixels (rows of 3 × width bytes) as PNG with an Exif
    /// user comment, optionally with a GPS latitude; false on failure.
    bool (*writeTestPNG)(const QString& path, const QByteArray& rgb, int width, int height, const QString& comment,
                         std::optional<double> latitude);
    /// Writes a QuickTime H.264 movie of flat frames at 10 frames a second
    /// (frame i grey (8 i) mod 255); false when it cannot be finished.
    bool (*writeTestMovie)(const QString& path, int seconds, int width, int height);

    /// The loaded library, or nothing with the reason in `error`.
    static const ZeruBackend* get(QString* error = nullptr);
};

/// The one symbol the library exports.
extern "C" const ZeruBackend* quellix_zeru_backend();

inline constexpr int zeruBackendVersion = 1;
inline constexpr const char* zeruBackendEntry = "quellix_zeru_backend";

QUELLIX_EXPORT_END
