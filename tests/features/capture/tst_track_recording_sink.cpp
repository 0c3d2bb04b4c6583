// The multi-track writer with synthetic frames and tones: read back with
// ffprobe and ffmpeg, tracks in their order, each sound in its own track,
// and what counts as written, skipped or nothing.

#include "features/capture/service/track_recording_sink.h"
#include "movie_probe.h"
#include "full_disk.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>


#include <cmath>
#include <mutex>

using Input = TrackRecordingSink::Input;

namespace {

constexpr qint64 frameNs = 1000000000 / 30;
/// Stamps far from zero, as CLOCK_MONOTONIC gives them.
constexpr qint64 base = 5'000'000'000;
constexpr int rate = TrackRecordingSink::sampleRate;
/// The sound server's pieces: 20 ms.
constexpr int pieceFrames = rate / 50;
constexpr qint64 pieceNs = 20'000'000;

struct Report {
    std::mutex mutex;
    std::optional<TrackRecordingSink::Result> result;
    QStringList failures;
    TrackRecordingSink::Done done()
    {
        return [this](const TrackRecordingSink::Result& r) {
            std::lock_guard lock(mutex);
            result = r;
        };
    }
    TrackRecordingSink::Failed failed()
    {
        return [this](const QString& why) {
            std::lock_guard lock(mutex);
            failures << why;
        };
    }
    bool arrived()
    {
        std::lock_guard lock(mutex);
        return result.has_value();
    }
};

/// `frames` of a sine at `hz`, the same in every channel, starting at sample `from`.
QByteArray tone(double hz, int channels, qint64 from, int frames)
{
    QByteArray pcm(qsizetype(frames) * channels * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(std::lround(8000.0 * std::sin(2 * M_PI * hz * double(from + i) / rate)));
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return pcm;
}

/// One second: video at 30 fps, and 20 ms pieces of both tones from 100 ms
/// before the first frame on (those must not count).
void record(TrackRecordingSink& sink, QSize size, bool system, bool microphone, int seconds = 1)
{
    qint64 audioAt = base - 100'000'000;
    qint64 sample = 0;
    for (int f = 0; f < 30 * seconds; ++f) {
        const qint64 at = base + f * frameNs;
        const QByteArray p = picture(size, f);
        sink.appendVideo(reinterpret_cast<const unsigned char*>(p.constData()), size.width() * 4, size, at);
        while (audioAt < at + frameNs) {
            if (system) {
                const QByteArray s = tone(440, 2, sample, pieceFrames);
                sink.appendAudio(Input::systemAudio, s.constData(), s.size(), audioAt);
            }
            if (microphone) {
                const QByteArray m = tone(1000, 1, sample, pieceFrames);
                sink.appendAudio(Input::microphone, m.constData(), m.size(), audioAt);
            }
            audioAt += pieceNs;
            sample += pieceFrames;
        }
        QTest::qWait(5); // a steady source, not a burst that fills the queues
    }
}

} // namespace

class TstTrackRecordingSink final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    std::unique_ptr<TrackRecordingSink> open(const QString& name, QSize size, bool system, bool mic, Report& report)
    {
        QString error;
        TrackRecordingSink::Config config;
        config.target = QDir(m_dir.path()).filePath(name);
        config.size = size;
        config.systemAudio = system;
        config.microphone = mic;
        auto sink = TrackRecordingSink::open(config, report.failed(), &error);
        if (!sink)
            qWarning().noquote() << error;
        return sink;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* tool : {"ffprobe", "ffmpeg"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("needs ffmpeg (scripts/install-deps.sh)");
    }

    void tracksInTheirOrder_data()
    {
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("microphone");
        QTest::newRow("both") << true << true;
        QTest::newRow("microphone only") << false << true;
        QTest::newRow("system only") << true << false;
        QTest::newRow("video only") << false << false;
    }
    void tracksInTheirOrder()
    {
        QFETCH(bool, system);
        QFETCH(bool, microphone);
        Report report;
        const QString name = QStringLiteral("Mehrspur-%1%2.mov").arg(int(system)).arg(int(microphone));
        auto sink = open(name, QSize(320, 240), system, microphone, report);
        QVERIFY(sink);
        record(*sink, QSize(320, 240), system, microphone);
        sink->finish(report.done());
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 20000);
        QVERIFY2(report.result->summary, qPrintable(report.result->failure));
        const TrackRecordingSummary& s = *report.result->summary;
        QCOMPARE(s.url, QDir(m_dir.path()).filePath(name));
        QCOMPARE(s.videoFrames + s.skippedBuffers, 30);
        // The five pieces from before the first frame count nowhere.
        QCOMPARE(s.systemAudioBuffers, system ? 50 : 0);
        QCOMPARE(s.microphoneBuffers, microphone ? 50 : 0);

        const QJsonObject info = probe(s.url);
        const QJsonArray streams = info.value(QStringLiteral("streams")).toArray();
        QStringList kinds;
        for (const QJsonValue& v : streams) {
            const QJsonObject o = v.toObject();
            kinds << o.value(QStringLiteral("codec_name")).toString() + QString::number(o.value(QStringLiteral("channels")).toInt());
            // Every track runs the length of the recording (a loaded machine
            // may drop the last frames).
            const double d = o.value(QStringLiteral("duration")).toString().toDouble();
            QVERIFY2(d > 0.7 && d < 1.15, qPrintable(kinds.constLast() + u' ' + QString::number(d)));
            QVERIFY2(std::abs(o.value(QStringLiteral("start_time")).toString().toDouble()) < 1.0 / 30,
                     qPrintable(o.value(QStringLiteral("start_time")).toString()));
        }
        QStringList expected{QStringLiteral("h2640")};
        if (system)
            expected << QStringLiteral("aac2");
        if (microphone)
            expected << QStringLiteral("aac1");
        QCOMPARE(kinds, expected);

        // Each sound only in its own track.
        int a = 0;
        if (system) {
            const QVector<float> x = audioSamples(s.url, a++);
            QVERIFY2(toneShare(x, 440) > 0.8, qPrintable(QString::number(toneShare(x, 440))));
            QVERIFY(toneShare(x, 1000) < 0.05);
        }
        if (microphone) {
            const QVector<float> x = audioSamples(s.url, a++);
            QVERIFY2(toneShare(x, 1000) > 0.8, qPrintable(QString::number(toneShare(x, 1000))));
            QVERIFY(toneShare(x, 440) < 0.05);
        }
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".Mehrspur*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void thePictureHoldsUntilTheSoundEnds()
    {
        // The grabs fell behind at the end, as on a busy machine: the sound
        // went on for half a second after the last frame until the stop.
        Report report;
        const QSize size(64, 64);
        auto sink = open(QStringLiteral("spät.mov"), size, true, true, report);
        QVERIFY(sink);
        record(*sink, size, true, true);
        for (qint64 at = base + 30 * frameNs; at < base + 30 * frameNs + 500'000'000; at += pieceNs) {
            const qint64 sample = (at - (base - 100'000'000)) * rate / 1'000'000'000;
            const QByteArray s = tone(440, 2, sample, pieceFrames);
            sink->appendAudio(Input::systemAudio, s.constData(), s.size(), at);
            const QByteArray m = tone(1000, 1, sample, pieceFrames);
            sink->appendAudio(Input::microphone, m.constData(), m.size(), at);
        }
        sink->finish(report.done());
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 20000);
        QVERIFY2(report.result->summary, qPrintable(report.result->failure));
        const QJsonArray streams = probe(report.result->summary->url).value(QStringLiteral("streams")).toArray();
        QCOMPARE(streams.size(), 3);
        QList<double> lengths;
        for (const QJsonValue& v : streams)
            lengths << v.toObject().value(QStringLiteral("duration")).toString().toDouble();
        QVERIFY2(lengths.at(0) > 1.45 && lengths.at(0) < 1.55, qPrintable(QString::number(lengths.at(0))));
        for (qsizetype i = 1; i < lengths.size(); ++i)
            QVERIFY2(std::abs(lengths.at(i) - lengths.at(0)) < 0.05, qPrintable(QString::number(lengths.at(i))));
    }

    void aSilentSourceStillHasItsTrack()
    {
        Report report;
        auto sink = open(QStringLiteral("still.mov"), QSize(64, 64), true, false, report);
        QVERIFY(sink);
        record(*sink, QSize(64, 64), false, false);
        sink->finish(report.done());
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 20000);
        QVERIFY2(report.result->summary, qPrintable(report.result->failure));
        QCOMPARE(report.result->summary->systemAudioBuffers, 0);
        const QJsonArray streams = probe(report.result->summary->url).value(QStringLiteral("streams")).toArray();
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams.at(1).toObject().value(QStringLiteral("channels")).toInt(), 2);
        const QVector<float> x = audioSamples(report.result->summary->url, 0);
        QVERIFY(x.size() > rate / 2);
        QVERIFY(std::all_of(x.cbegin(), x.cend(), [](float v) { return v == 0.0f; }));
    }

    void skippedAndIgnored()
    {
        Report report;
        const QSize size(1280, 720);
        auto sink = open(QStringLiteral("zähl.mov"), size, false, true, report);
        QVERIFY(sink);
        const QByteArray p = picture(size, 0);
        const auto* px = reinterpret_cast<const unsigned char*>(p.constData());
        const QByteArray m = tone(1000, 1, 0, pieceFrames);
        // Before any frame: sound counts nowhere.
        sink->appendAudio(Input::microphone, m.constData(), m.size(), base - pieceNs);
        // A frame without a usable time is skipped, and so is sound.
        sink->appendVideo(px, size.width() * 4, size, 0);
        sink->appendVideo(px, size.width() * 4, size, base);
        sink->appendAudio(Input::microphone, m.constData(), m.size(), -1);
        // Sound wholly older than the first frame counts nowhere; sound for a
        // track not asked for is ignored.
        sink->appendAudio(Input::microphone, m.constData(), m.size(), base - 2 * pieceNs);
        sink->appendAudio(Input::systemAudio, m.constData(), m.size(), base);
        // A burst of large frames fills the queue: each waits for the encoder,
        // none is lost.
        for (int i = 1; i <= 60; ++i)
            sink->appendVideo(px, size.width() * 4, size, base + i * frameNs);
        sink->finish(report.done());
        // Finishing twice: the second call is refused, the first goes on.
        Report second;
        sink->finish(second.done());
        QVERIFY(second.arrived());
        QCOMPARE(second.result->failure, QStringLiteral("Aufnahme wird bereits abgeschlossen."));
        // After finish, nothing more counts.
        sink->appendVideo(px, size.width() * 4, size, base + 61 * frameNs);
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 30000);
        QVERIFY2(report.result->summary, qPrintable(report.result->failure));
        const TrackRecordingSummary& s = *report.result->summary;
        QCOMPARE(s.microphoneBuffers, 0);
        QCOMPARE(s.skippedBuffers, 2);
        QCOMPARE(s.videoFrames, 61);
    }

    void noFramesNoFile()
    {
        Report report;
        auto sink = open(QStringLiteral("leer.mov"), QSize(64, 64), true, true, report);
        QVERIFY(sink);
        const QByteArray m = tone(1000, 1, 0, pieceFrames);
        sink->appendAudio(Input::microphone, m.constData(), m.size(), base);
        sink->finish(report.done());
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 10000);
        QVERIFY(!report.result->summary);
        QCOMPARE(report.result->failure, QStringLiteral("Keine vollständigen Videobilder empfangen."));
        QVERIFY(!QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("leer.mov"))));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".leer*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void fullDiskFailsOnceWithoutABrokenFile()
    {
        // A small file system of the case's own, for a normal user too.
        QUELLIX_RUN_ON_FULL_DISK(192);
        const QString folder = FullDisk::folder();
        Report report;
        QString error;
        TrackRecordingSink::Config config{QDir(folder).filePath(QStringLiteral("voll.mov")), QSize(640, 480), true, true, 30};
        auto sink = TrackRecordingSink::open(config, report.failed(), &error);
        QVERIFY2(sink, qPrintable(error));
        for (int f = 0; f < 120; ++f) {
            const QByteArray noise = picture(QSize(640, 480), f, true);
            sink->appendVideo(reinterpret_cast<const unsigned char*>(noise.constData()), 640 * 4, QSize(640, 480), base + f * frameNs);
            // Sound too: the muxer holds video back until every track has some.
            const QByteArray s = tone(440, 2, 0, pieceFrames * 2);
            const QByteArray m = tone(1000, 1, 0, pieceFrames * 2);
            sink->appendAudio(Input::systemAudio, s.constData(), s.size(), base + f * frameNs);
            sink->appendAudio(Input::microphone, m.constData(), m.size(), base + f * frameNs);
            QTest::qWait(5);
            std::lock_guard lock(report.mutex);
            if (!report.failures.isEmpty())
                break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(report.failures, QStringList{QStringLiteral("Kein Speicherplatz mehr frei.")}, 20000);
        sink->finish(report.done());
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 20000);
        QCOMPARE(report.result->failure, QStringLiteral("Kein Speicherplatz mehr frei."));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstTrackRecordingSink)
#include "tst_track_recording_sink.moc"
