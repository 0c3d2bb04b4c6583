#include "core/paths.h"
#include "core/self_test.h"
#include "features/zeru/test_media.h"
#include "features/zeru/self_test_support.h"
#include "features/zeru/service/zeru_engine.h"

#include <QDir>
#include <QFileInfo>

using namespace ZeruEngine;
using ZeruSelfTest::decimal;
using ZeruSelfTest::must;
using ZeruSelfTest::offMain;
using ZeruSelfTest::Stop;

namespace SelfTest {

namespace {

QString sizeOrNone(const std::optional<QSize>& size)
{
    return size ? ZeruSelfTest::sizeText(QSizeF(*size)) : QStringLiteral("kein Videobild");
}

} // namespace

void media()
{
    const QDir folder(QDir(Paths::dataDirectory()).filePath(QStringLiteral("zeru")));
    QDir().mkpath(folder.path());

    // No system sound to copy here: the group writes its own tone.
    const QString tone = folder.filePath(QStringLiteral("Ton.aiff"));
    makeSound(tone);
    const auto audio = offMain([&] { return exportMedia(QUrl::fromLocalFile(tone), MediaTarget::m4a); });
    check(QStringLiteral("Audio nach M4A"),
          audio.ok() && audio.value().fileName().endsWith(QLatin1String(".m4a")) && QFileInfo::exists(audio.value().toLocalFile()),
          audio.error());

    const auto clip = offMain([&] { return makeVideo(folder.filePath(QStringLiteral("Clip.mov")), 3, 320, 240); });
    if (!clip) {
        check(QStringLiteral("Testvideo erzeugt"), false);
        return;
    }
    const QUrl movie = QUrl::fromLocalFile(*clip);
    try {
        const QUrl mp4 = must(offMain([&] { return exportMedia(movie, MediaTarget::mp4); }));
        check(QStringLiteral("Video nach MP4"), mp4.fileName().endsWith(QLatin1String(".mp4")) && QFileInfo::exists(mp4.toLocalFile()));

        const QUrl gif = must(offMain([&] { return exportGIF(movie); }));
        const int images = properties(gif.toLocalFile()).value(QStringLiteral("FrameCount")).toInt();
        check(QStringLiteral("Video nach GIF"), gif.fileName().endsWith(QLatin1String(".gif")) && images >= 20 && images <= 32,
              QString::number(images) + QStringLiteral(" Bilder"));

        const QUrl big = must(offMain([&] { return upscaleVideo(movie); }));
        const MediaInfo bigInfo = probe(big);
        check(QStringLiteral("Hochskalieren: Video 2× (320×240 → 640×480, 3 s)"),
              bigInfo.videoSize == QSize(640, 480) && std::abs(bigInfo.duration - 3) < 0.3,
              sizeOrNone(bigInfo.videoSize) + QStringLiteral(", ") + decimal(bigInfo.duration) + QStringLiteral(" s"));

        const QUrl cut = must(offMain([&] { return exportMedia(movie, MediaTarget::mp4, 1.0, 2.0); }));
        const double cutLength = duration(cut);
        check(QStringLiteral("Video kürzen auf 1 Sekunde"), std::abs(cutLength - 1) < 0.2, decimal(cutLength) + QStringLiteral(" s"));

        const auto second = offMain([&] { return makeVideo(folder.filePath(QStringLiteral("Clip2.mov")), 2, 240, 320); });
        if (!second) {
            check(QStringLiteral("Zweites Testvideo erzeugt"), false);
            return;
        }
        const QUrl film = must(offMain([&] { return joinVideos({movie, QUrl::fromLocalFile(*second), movie}); }));
        const MediaInfo filmInfo = probe(film);
        check(QStringLiteral("Drei Videos zu einem Film (3+2+3 s, Hoch- und Querformat)"),
              std::abs(filmInfo.duration - 8) < 0.3 && filmInfo.videoSize == QSize(320, 240),
              decimal(filmInfo.duration) + QStringLiteral(" s, ") + sizeOrNone(filmInfo.videoSize));
    } catch (const Stop& stop) {
        check(QStringLiteral("Video-Export"), false, stop.error);
    }
}

} // namespace SelfTest
