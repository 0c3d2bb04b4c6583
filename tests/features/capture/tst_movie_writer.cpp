// The recording library writes real movies: read back with ffprobe, placed
// without replacing anything, and nothing left behind when it fails.

#include "core/safe_file.h"
#include "features/capture/service/movie_writer.h"
#include "movie_probe.h"
#include "full_disk.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>


#include <mutex>
#include <sys/stat.h>

namespace {

constexpr qint64 frameNs = 1000000000 / 30;

/// Collects the one outcome a writer reports from its thread.
struct Report {
    std::mutex mutex;
    std::optional<MovieWriter::Outcome> outcome;
    MovieWriter::Done done()
    {
        return [this](const MovieWriter::Outcome& o) {
            std::lock_guard lock(mutex);
            outcome = o;
        };
    }
    bool arrived()
    {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    }
};

void push(MovieWriter& w, QSize size, int frames, qint64 start = 0, bool noise = false)
{
    for (int i = 0; i < frames; ++i) {
        const QByteArray p = picture(size, i + int(start / frameNs), noise);
        w.pushVideo(reinterpret_cast<const unsigned char*>(p.constData()), size.width() * 4, size, start + i * frameNs);
        QTest::qWait(5); // a steady source, not a burst that fills the queue
    }
}

} // namespace

class TstMovieWriter final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Not the usual 022: the files must follow the user's own choice.
        ::umask(027);
        QString error;
        QVERIFY2(MovieWriter::libraryAvailable(&error), qPrintable(error));
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("needs ffprobe (scripts/install-deps.sh)");
    }

    void writesAPlayableMovie()
    {
        const QString folder = m_dir.filePath(QStringLiteral("film"));
        const QString target = QDir(folder).filePath(QStringLiteral("Bildschirmaufnahme 2025-03-07 um 14.05.09.mov"));
        Report report;
        QString error;
        std::unique_ptr<MovieWriter> w = MovieWriter::open({target, QSize(320, 240), 30}, report.done(), &error);
        QVERIFY2(w, qPrintable(error));
        // While it records, only a hidden temporary is there.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // The name gets taken meanwhile: the movie moves on to the next one.
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("alt");
        other.close();

        push(*w, QSize(320, 240), 40);
        // A frame for a slot already filled, and one of the wrong size, are dropped.
        const QByteArray p = picture(QSize(320, 240), 0);
        w->pushVideo(reinterpret_cast<const unsigned char*>(p.constData()), 1280, QSize(320, 240), 39 * frameNs);
        w->pushVideo(reinterpret_cast<const unsigned char*>(p.constData()), 1280, QSize(160, 240), 41 * frameNs);
        w->finish();
        w->finish();
        w.reset();
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 20000);
        const MovieWriter::Outcome& o = *report.outcome;
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.path, QDir(folder).filePath(QStringLiteral("Bildschirmaufnahme 2025-03-07 um 14.05.09 2.mov")));
        // Every good frame is written (a full queue waits for the encoder);
        // the first, stamped 0 (no time), and the two others are counted.
        QCOMPARE(o.frames, quint64(39));
        QCOMPARE(o.skipped, quint64(3));
        QCOMPARE(QFile(target).size(), qint64(3));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // A recording is a document of the user, as a screenshot is: the
        // umask's mode, not the temporary's 0600.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(o.path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), SafeFile::documentMode());
        QCOMPARE(SafeFile::documentMode(), 0640);

        const QJsonObject info = probe(o.path);
        const QJsonArray streams = info.value(QStringLiteral("streams")).toArray();
        QCOMPARE(streams.size(), 1);
        const QJsonObject video = streams.first().toObject();
        QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        QCOMPARE(video.value(QStringLiteral("width")).toInt(), 320);
        QCOMPARE(video.value(QStringLiteral("height")).toInt(), 240);
        QVERIFY(info.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")).toString().contains(
            QStringLiteral("mov")));
        const double seconds = info.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
        QVERIFY2(seconds > 0.9 && seconds < 1.5, qPrintable(QString::number(seconds)));
    }

    // Every slot of the recording's time without a frame of its own is
    // counted, whatever kept the grab away; a second grab in a filled slot
    // is dropped and counted apart.
    void countsTheSlotsWithoutAFrame_data()
    {
        QTest::addColumn<QList<double>>("grabs"); // in frames from the first
        QTest::addColumn<quint64>("frames");
        QTest::addColumn<quint64>("missed");
        QTest::addColumn<quint64>("dropped");
        QList<double> steady;
        for (int i = 0; i < 30; ++i)
            steady << i;
        QTest::newRow("steady") << steady << quint64(30) << quint64(0) << quint64(0);
        QList<double> gap = steady.mid(0, 10) + steady.mid(15);
        QTest::newRow("five slots without a grab") << gap << quint64(25) << quint64(5) << quint64(0);
        QList<double> late = steady;
        late[10] = 10.8;
        QTest::newRow("a late grab takes its slot") << late << quint64(30) << quint64(0) << quint64(0);
        QList<double> twice = steady.mid(0, 11) + QList<double>{10.2} + steady.mid(11);
        QTest::newRow("two grabs in one slot") << twice << quint64(30) << quint64(0) << quint64(1);
        QList<double> lateAndGap = steady.mid(0, 10) + QList<double>{12.6} + steady.mid(13);
        QTest::newRow("a grab late by more than a slot") << lateAndGap << quint64(28) << quint64(2) << quint64(0);
    }
    void countsTheSlotsWithoutAFrame()
    {
        QFETCH(QList<double>, grabs);
        QFETCH(quint64, frames);
        QFETCH(quint64, missed);
        QFETCH(quint64, dropped);
        const QSize size(64, 48);
        Report report;
        QString error;
        std::unique_ptr<MovieWriter> w = MovieWriter::open(
            {m_dir.filePath(QStringLiteral("Lücken-%1.mov").arg(QTest::currentDataTag())), size, 30}, report.done(), &error);
        QVERIFY2(w, qPrintable(error));
        const qint64 start = 1000 * frameNs;
        for (const double at : grabs) {
            const QByteArray p = picture(size, int(at));
            w->pushVideo(reinterpret_cast<const unsigned char*>(p.constData()), size.width() * 4, size,
                         start + qint64(at * double(frameNs)));
        }
        w->finish();
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 20000);
        const MovieWriter::Outcome& o = *report.outcome;
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.frames, frames);
        QCOMPARE(o.missed, missed);
        QCOMPARE(o.skipped, dropped);
    }

    void failuresLeaveNothing()
    {
        const QString folder = m_dir.filePath(QStringLiteral("leer"));
        Report report;
        QString error;
        std::unique_ptr<MovieWriter> w =
            MovieWriter::open({QDir(folder).filePath(QStringLiteral("a.mov")), QSize(64, 64), 30}, report.done(), &error);
        QVERIFY2(w, qPrintable(error));
        w->finish();
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 10000);
        QVERIFY(!report.outcome->ok);
        QCOMPARE(report.outcome->error, QStringLiteral("Keine vollständigen Videobilder empfangen."));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);

        QVERIFY(!MovieWriter::open({QDir(folder).filePath(QStringLiteral("b.mov")), QSize(63, 64), 30}, {}, &error));
        QVERIFY(error.startsWith(QStringLiteral("Die Aufnahme liess sich nicht anlegen: ")));
    }

    void fullDiskFailsWithoutABrokenFile()
    {
        // A small file system of the case's own, for a normal user too.
        QUELLIX_RUN_ON_FULL_DISK(192);
        const QString folder = FullDisk::folder();
        Report report;
        QString error;
        std::unique_ptr<MovieWriter> w =
            MovieWriter::open({QDir(folder).filePath(QStringLiteral("voll.mov")), QSize(640, 480), 30}, report.done(), &error);
        QVERIFY2(w, qPrintable(error));
        for (int i = 0; i < 90 && !report.arrived(); ++i)
            push(*w, QSize(640, 480), 1, i * frameNs, true);
        w->finish();
        QTRY_VERIFY_WITH_TIMEOUT(report.arrived(), 20000);
        QVERIFY(!report.outcome->ok);
        QCOMPARE(report.outcome->error,
                 QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden: Kein Speicherplatz mehr frei."));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstMovieWriter)
#include "tst_movie_writer.moc"
