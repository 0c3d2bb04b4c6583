// Recording from a private sound server: the default source (a pipe that the
// test fills with a tone) for the microphone, the default sink's monitor for
// what the computer plays; the server converts to the asked format, and a
// vanished server ends the take with the German sentence.

#include "platform/audio_capture.h"
#include "platform/pulse/pulse_connection.h"
#include "support/patience.h"
#include "support/private_pulse.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <cmath>
#include <memory>

namespace {

int peak(const QByteArray& pcm)
{
    int top = 0;
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        top = std::max(top, std::abs(int(s[i])));
    return top;
}

struct Recording {
    explicit Recording(AudioCapture::Source source) : capture(AudioCapture::create(source))
    {
        QObject::connect(capture.get(), &AudioCapture::samples, capture.get(), [this](const QByteArray& pcm) {
            pieces << pcm.size();
            loudest = std::max(loudest, peak(pcm));
            bytes += pcm.size();
        });
    }
    std::unique_ptr<AudioCapture> capture;
    QSignalSpy failed{capture.get(), &AudioCapture::failed};
    QList<qsizetype> pieces;
    qint64 bytes = 0;
    int loudest = 0;
};

} // namespace

class TstPulseCapture final : public QObject {
    Q_OBJECT

    PrivatePulse m_pulse;
    QTemporaryDir m_dir;
    QString m_fifo;
    QProcess m_feeder;

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString reason = m_pulse.start(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        PulseConnection::shared().setRetryInterval(100);
        // A source whose sound the test writes: a 16 kHz stereo pipe, so the
        // server has to convert to the capture's mono.
        m_fifo = m_dir.filePath(QStringLiteral("mic.fifo"));
        QVERIFY(PrivatePulse::pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                                     QStringLiteral("source_name=quellix_pipe"), QStringLiteral("file=") + m_fifo,
                                     QStringLiteral("format=s16le"), QStringLiteral("rate=44100"),
                                     QStringLiteral("channels=2")}));
        QVERIFY(PrivatePulse::pactl({QStringLiteral("set-default-source"), QStringLiteral("quellix_pipe")}));
        // sox writes a minute of tone into the pipe at its own pace.
        m_feeder.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                              QStringLiteral("sox -n -r 44100 -c 2 -b 16 -e signed -t raw - synth 60 "
                                                             "sine 440 vol 0.5 > '%1'")
                                                  .arg(m_fifo)});
        QVERIFY(m_feeder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(PulseConnection::shared().ready(), 5000);
    }
    void cleanupTestCase()
    {
        m_feeder.kill();
        m_feeder.waitForFinished(2000);
    }

    void microphoneRecordsTheDefaultSourceConverted()
    {
        Recording rec(AudioCapture::Source::microphone);
        rec.capture->start({16000, 1});
        QVERIFY(rec.capture->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(rec.bytes >= 16000, 5000); // half a second
        QCOMPARE(rec.failed.size(), 0);
        QVERIFY2(rec.loudest > 4000, qPrintable(QString::number(rec.loudest)));
        for (qsizetype size : std::as_const(rec.pieces))
            QCOMPARE(size % 2, 0);
        rec.capture->stop();
        QVERIFY(!rec.capture->isRunning());
        const qint64 stoppedAt = rec.bytes;
        // Once the server has let go of the stream no sound is made for it,
        // and what it sent before has been handed over by a call queued
        // after it.
        QTRY_VERIFY2_WITH_TIMEOUT(PrivatePulse::json({QStringLiteral("list"), QStringLiteral("source-outputs")}).array().isEmpty(),
                                  "the server still records for the stopped capture", patience);
        const auto handed = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(&PulseConnection::shared(), [handed] { *handed = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(*handed, patience);
        QCOMPARE(rec.bytes, stoppedAt);
    }

    void systemAudioRecordsTheMonitor()
    {
        // A tone on the default sink, written straight from sox.
        QProcess player;
        player.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                            QStringLiteral("sox -n -r 16000 -c 1 -b 16 -e signed -t raw - synth 8 sine 440 "
                                                           "vol 0.5 | pacat --raw --rate=16000 --channels=1 --format=s16le")});
        QVERIFY(player.waitForStarted());
        Recording rec(AudioCapture::Source::systemAudio);
        rec.capture->start({16000, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rec.loudest > 2000, 5000);
        const QJsonArray outputs = PrivatePulse::json({QStringLiteral("list"), QStringLiteral("source-outputs")}).array();
        QCOMPARE(outputs.size(), 1);
        QCOMPARE(outputs.at(0)[QStringLiteral("sample_specification")].toString(), QStringLiteral("s16le 1ch 16000Hz"));
        // The default sink's monitor, not the default source, which sounds too.
        QCOMPARE(outputs.at(0)[QStringLiteral("source")].toInt(-1),
                 PrivatePulse::device(QStringLiteral("sources"), QStringLiteral("quellix_a.monitor"))[QStringLiteral("index")].toInt(-2));
        rec.capture->stop();
        player.kill();
        player.waitForFinished(2000);
    }

    // Last: it ends the server.
    void lostServerEndsTheTake()
    {
        Recording rec(AudioCapture::Source::microphone);
        rec.capture->start({16000, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rec.bytes > 0, 5000);
        m_pulse.kill();
        QTRY_COMPARE_WITH_TIMEOUT(rec.failed.size(), 1, 5000);
        QCOMPARE(rec.failed.at(0).at(0).toString(), QStringLiteral("Das Mikrofon lässt sich gerade nicht aufnehmen."));
        QVERIFY(!rec.capture->isRunning());

        // No server at all: the start waits a moment, then says so.
        Recording none(AudioCapture::Source::microphone);
        none.capture->start({16000, 1});
        QTRY_COMPARE_WITH_TIMEOUT(none.failed.size(), 1, 5000);
    }
};

QTEST_GUILESS_MAIN(TstPulseCapture)
#include "tst_pulse_capture.moc"
