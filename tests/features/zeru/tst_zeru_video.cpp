// The converter's video engine on clips made by ffmpeg, measured with
// ffprobe and gifsicle: enlarging, joining clips of both orientations,
// exports that copy or re-encode, cuts, GIFs, and damaged media.

#include "features/zeru/service/zeru_engine.h"
#include "zeru_media_tools.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ZeruEngine;
using namespace ZeruMediaTools;

namespace {

QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

QSize size(const QJsonObject& video) { return {video.value("width").toInt(), video.value("height").toInt()}; }

double rate(const QJsonObject& video)
{
    const QStringList parts = video.value("avg_frame_rate").toString().split(QLatin1Char('/'));
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

bool dark(QRgb c) { return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) < 30; }

} // namespace

class TestZeruVideo final : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString tool = missing({"ffmpeg", "ffprobe", "gifsicle"}); !tool.isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" missing (scripts/install-deps.sh)")));
        // The smallest clips that still prove each case.
        QVERIFY(clip(path("HD.mp4"), 0.4, "1920x1080", 25, true));
        QVERIFY(clip(path("stored.mp4"), 0.4, "1920x1080", 25, false));
        // A phone clip: stored landscape, shown portrait by its display matrix.
        QVERIFY(ffmpeg({"-i", path("stored.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", path("Hochformat.mp4")}));
        QCOMPARE(stream(probe(path("Hochformat.mp4")), "video").value("side_data_list").toArray().size(), 1);
        QVERIFY(clip(path("UHD.mp4"), 0.08, "3840x2160", 25, false));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1279x719:rate=25:duration=0.4", "-c:v", "libx264", "-preset", "ultrafast",
                        "-pix_fmt", "yuv444p", path("Krumm.mp4")}));
        QVERIFY(clip(path("Klein.webm"), 1, "320x240", 25, true, {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"}));
        QVERIFY(clip(path("Still.mov"), 1, "320x240", 25, false));
        QVERIFY(clip(path("Still2.mov"), 0.6, "320x240", 25, false));
        QVERIFY(clip(path("Drei.mp4"), 3, "320x240", 10, true));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", path("song.m4a")}));
        QCOMPARE(size(stream(probe(path("Krumm.mp4")), "video")), QSize(1279, 719));
    }

    void upscale_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("error");
        QTest::newRow("1080p") << "HD.mp4" << QSize(3840, 2160) << "";
        QTest::newRow("portrait phone clip") << "Hochformat.mp4" << QSize(2160, 3840) << "";
        QTest::newRow("already 4K") << "UHD.mp4" << QSize() << "Umwandlung fehlgeschlagen: Das Video ist schon in 4K oder grösser";
        QTest::newRow("audio only") << "song.m4a" << QSize() << "Die Datei lässt sich nicht lesen.";
    }
    void upscale()
    {
        QFETCH(QString, source);
        QFETCH(QSize, expected);
        QFETCH(QString, error);
        const auto result = upscaleVideo(url(path(source)));
        QCOMPARE(result.error(), error);
        if (!error.isEmpty())
            return;
        QVERIFY(result.value().fileName().endsWith(QLatin1String(" (hochskaliert).mp4")));
        const QJsonObject probed = probe(result.value().toLocalFile());
        const QJsonObject video = stream(probed, "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(size(video), expected);
        QVERIFY(qAbs(seconds(probed) - 0.4) < 0.1);
        QCOMPARE(stream(probed, "audio").isEmpty(), source != QLatin1String("HD.mp4"));
    }

    void joinPortraitIntoLandscape()
    {
        const auto film = joinVideos({url(path("HD.mp4")), url(path("Hochformat.mp4"))});
        QVERIFY2(film.ok(), qPrintable(film.error()));
        QCOMPARE(film.value().fileName(), QStringLiteral("HD (Film aus 2 Clips).mp4"));
        const QJsonObject probed = probe(film.value().toLocalFile());
        const QJsonObject video = stream(probed, "video");
        QCOMPARE(size(video), QSize(1920, 1080));
        QCOMPARE(rate(video), 25.0);
        QVERIFY(qAbs(seconds(probed) - 0.8) < 0.1);
        // The first clip has sound, the second none: one track, silent over the second.
        const QJsonObject audio = stream(probed, "audio");
        QVERIFY(!audio.isEmpty());
        QVERIFY(qAbs(audio.value("duration").toString().toDouble() - 0.8) < 0.1);
        // The portrait clip whole and centred, black bars left and right.
        const QImage frame = frameAt(film.value().toLocalFile(), 0.6, dir.path());
        QCOMPARE(frame.size(), QSize(1920, 1080));
        QVERIFY(dark(frame.pixel(200, 540)) && dark(frame.pixel(1720, 540)));
        QVERIFY(!dark(frame.pixel(960, 300)));
        QVERIFY(!dark(frame.pixel(700, 540)) && !dark(frame.pixel(1220, 540)));
    }

    void joinRules()
    {
        const auto odd = joinVideos({url(path("Krumm.mp4")), url(path("Still.mov"))});
        QVERIFY2(odd.ok(), qPrintable(odd.error()));
        QCOMPARE(size(stream(probe(odd.value().toLocalFile()), "video")), QSize(1280, 720));
        // No clip with sound: no audio track at all.
        const auto silent = joinVideos({url(path("Still.mov")), url(path("Still2.mov"))});
        QVERIFY(silent.ok());
        const QJsonObject probed = probe(silent.value().toLocalFile());
        QVERIFY(stream(probed, "audio").isEmpty());
        QVERIFY(qAbs(seconds(probed) - 1.6) < 0.1);
        QCOMPARE(joinVideos({url(path("HD.mp4"))}).error(), Failure::unsupported().description());
        QCOMPARE(joinVideos({url(path("HD.mp4")), url(path("song.m4a"))}).error(),
                 QStringLiteral("Umwandlung fehlgeschlagen: song.m4a enthält kein Video"));
    }

    void exports_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QSize>("videoSize");
        QTest::addColumn<double>("length");
        const double none = -1;
        QTest::newRow("MP4 copies H.264") << "HD.mp4" << int(MediaTarget::mp4) << none << none << "HD (MP4).mp4" << "h264"
                                          << QSize(1920, 1080) << 0.4;
        QTest::newRow("MOV of VP9 re-encodes") << "Klein.webm" << int(MediaTarget::mov) << none << none << "Klein (MOV).mov"
                                               << "h264" << QSize(320, 240) << 1.0;
        QTest::newRow("audio of a video") << "HD.mp4" << int(MediaTarget::m4a) << none << none << "HD (Audio).m4a" << ""
                                          << QSize() << 0.4;
        QTest::newRow("web never enlarges") << "Klein.webm" << int(MediaTarget::web) << none << none << "Klein (Web).mp4"
                                            << "h264" << QSize(320, 240) << 1.0;
        QTest::newRow("web of 4K") << "UHD.mp4" << int(MediaTarget::web) << none << none << "UHD (Web).mp4" << "h264"
                                   << QSize(1920, 1080) << 0.08;
        QTest::newRow("send of a portrait clip") << "Hochformat.mp4" << int(MediaTarget::send) << none << none
                                                 << "Hochformat (Senden).mp4" << "h264" << QSize(720, 1280) << 0.4;
        QTest::newRow("cut") << "Drei.mp4" << int(MediaTarget::mp4) << 1.0 << 2.0 << "Drei (gekürzt).mp4" << "h264"
                             << QSize(320, 240) << 1.0;
        QTest::newRow("cut without end") << "Drei.mp4" << int(MediaTarget::mp4) << 2.5 << none << "Drei (gekürzt 2).mp4" << "h264"
                                         << QSize(320, 240) << 0.5;
        QTest::newRow("start 0, no end: whole, still named cut") << "Klein.webm" << int(MediaTarget::mp4) << 0.0 << none
                                                                 << "Klein (gekürzt).mp4" << "h264" << QSize(320, 240) << 1.0;
        QTest::newRow("end past the clip") << "Still.mov" << int(MediaTarget::mp4) << 0.5 << 99.0 << "Still (gekürzt).mp4" << "h264"
                                           << QSize(320, 240) << 0.5;
    }
    void exports()
    {
        QFETCH(QString, source);
        QFETCH(int, target);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, name);
        QFETCH(QString, videoCodec);
        QFETCH(QSize, videoSize);
        QFETCH(double, length);
        const auto opt = [](double v) { return v < 0 ? std::nullopt : std::optional<double>(v); };
        const auto result = exportMedia(url(path(source)), MediaTarget(target), opt(start), opt(end));
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QCOMPARE(result.value().fileName(), name);
        const QJsonObject probed = probe(result.value().toLocalFile());
        const QJsonObject video = stream(probed, "video");
        QCOMPARE(video.value("codec_name").toString(), videoCodec);
        if (!videoSize.isEmpty())
            QCOMPARE(size(video), videoSize);
        QVERIFY2(qAbs(seconds(probed) - length) < 0.12, qPrintable(QString::number(seconds(probed))));
        if (MediaTarget(target) == MediaTarget::m4a)
            QCOMPARE(stream(probed, "audio").value("codec_name").toString(), QStringLiteral("aac"));
    }

    void exportFailures()
    {
        QCOMPARE(exportMedia(url(path("Drei.mp4")), MediaTarget::mp4, 10.0, 5.0).error(),
                 QStringLiteral("Umwandlung fehlgeschlagen: Ende vor Anfang"));
        QCOMPARE(exportMedia(url(path("Still.mov")), MediaTarget::m4a).error(),
                 QStringLiteral("Umwandlung fehlgeschlagen: Die Datei enthält keinen Ton"));
    }

    void gif()
    {
        const auto result = exportGIF(url(path("Drei.mp4")));
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QCOMPARE(result.value().fileName(), QStringLiteral("Drei (GIF).gif"));
        const QString info = run(QStringLiteral("gifsicle"), {"--info", result.value().toLocalFile()}).out;
        QVERIFY2(info.contains(QLatin1String("30 images")), qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("loop forever")), qPrintable(info));
        QCOMPARE(info.count(QLatin1String("delay 0.10s")), 30);
        QVERIFY2(info.contains(QLatin1String("logical screen 320x240")), qPrintable(info));
        // A stretch of it, and a portrait clip at most 480 high.
        const auto part = exportGIF(url(path("Drei.mp4")), 1.0, 1.5);
        QVERIFY(part.ok());
        QVERIFY(run("gifsicle", {"--info", part.value().toLocalFile()}).out.contains(QLatin1String("5 images")));
        const auto portrait = exportGIF(url(path("Hochformat.mp4")));
        QVERIFY(portrait.ok());
        QVERIFY(run("gifsicle", {"--info", portrait.value().toLocalFile()}).out.contains(QLatin1String("logical screen 270x480")));
        // The same through the media export's GIF target.
        QVERIFY(exportMedia(url(path("Still.mov")), MediaTarget::gif).ok());
    }

    void gifFailures()
    {
        const QStringList before = entries(dir.path());
        QCOMPARE(exportGIF(url(path("Drei.mp4")), 40.0).error(), QStringLiteral("Umwandlung fehlgeschlagen: Kein Bild für das GIF"));
        QCOMPARE(exportGIF(url(path("song.m4a"))).error(), Failure::unsupported().description());
        Cancel cancel{true};
        QCOMPARE(exportGIF(url(path("Drei.mp4")), std::nullopt, std::nullopt, &cancel).error(),
                 QStringLiteral("Umwandlung fehlgeschlagen: Abgebrochen"));
        QCOMPARE(entries(dir.path()), before);
    }

    void damagedMedia_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("truncated MP4") << "halb.mp4";
        QTest::newRow("text named .mov") << "notiz.mov";
    }
    void damagedMedia()
    {
        QFETCH(QString, name);
        QTemporaryDir bad;
        QFile source(path("HD.mp4"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QFile out(bad.filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(name.endsWith(QLatin1String(".mp4")) ? source.readAll().left(source.size() / 2) : QByteArray("kein Film\n"));
        out.close();
        const QUrl u = url(out.fileName());
        const QString unreadable = Failure::unreadable().description();
        QCOMPARE(upscaleVideo(u).error(), unreadable);
        QCOMPARE(exportMedia(u, MediaTarget::mp4).error(), unreadable);
        QCOMPARE(exportMedia(u, MediaTarget::web).error(), unreadable);
        QCOMPARE(exportGIF(u).error(), unreadable);
        QCOMPARE(joinVideos({u, url(path("HD.mp4"))}).error(), unreadable);
        QCOMPARE(duration(u), 0.0);
        QCOMPARE(entries(bad.path()), QStringList{name});
    }

    void durations()
    {
        QVERIFY(qAbs(duration(url(path("Drei.mp4"))) - 3.0) < 0.05);
        QVERIFY(qAbs(duration(url(path("song.m4a"))) - 1.0) < 0.05);
    }
};

QTEST_GUILESS_MAIN(TestZeruVideo)
#include "tst_zeru_video.moc"
