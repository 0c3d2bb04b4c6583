// The typing sounds on a private sound server with a null sink, read back
// from the sink's monitor with parec as any recorder would.

#include "features/input/key_sounds.h"
#include "features/input/rules/key_recording.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

class TstKeySounds final : public QObject {
    Q_OBJECT
    QProcess m_rec;
    QByteArray m_heard;

    /// The loudest 16-bit sample heard since the last call.
    int loudest()
    {
        m_heard += m_rec.readAllStandardOutput();
        int peak = 0;
        for (qsizetype i = 0; i + 1 < m_heard.size(); i += 2)
            peak = std::max(peak, std::abs(int(qint16(quint8(m_heard[i]) | (quint8(m_heard[i + 1]) << 8)))));
        return peak;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test's own sound server (label pulse)");
        if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
            QSKIP("needs parec (pulseaudio-utils)");
    }
    void cleanupTestCase()
    {
        m_rec.kill();
        m_rec.waitForFinished();
    }

    void aKeyIsHeardOnTheSinkAndSilenceOtherwise()
    {
        KeySounds sounds;
        sounds.prepare(KeySoundProfile::typewriter);
        QTRY_VERIFY_WITH_TIMEOUT(sounds.isPlaying(), patience);
        m_rec.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("quellix_a.monitor"),
                                              QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                              QStringLiteral("--rate=48000"), QStringLiteral("--latency-msec=10")});
        QVERIFY(m_rec.waitForStarted());
        // The open stream alone plays silence.
        QTRY_VERIFY_WITH_TIMEOUT(m_heard.append(m_rec.readAllStandardOutput()).size() > 9600, patience);
        QCOMPARE(loudest(), 0);
        sounds.play(true, 49, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(loudest() > 3000, patience);
        // A second preparation of the same profile keeps the stream.
        sounds.prepare(KeySoundProfile::typewriter);
        QVERIFY(sounds.isPlaying());
        sounds.stop();
        QVERIFY(!sounds.isPlaying());
        QVERIFY(!sounds.profile());
    }

    void theCherryProfilePlaysItsRenderedFiles()
    {
        // Broken files and files of another format beside the set are left out.
        QTemporaryDir folder;
        const QDir shipped(KeySounds::recordingsFolder());
        for (const QString& name : shipped.entryList({QStringLiteral("cherry-0*.wav")}))
            QVERIFY(QFile::copy(shipped.filePath(name), folder.filePath(name)));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 9);
        QFile broken(folder.filePath(QStringLiteral("cherry-50.wav")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("RIFF\x10\x00\x00\x00WAVEfmt ");
        broken.close();
        QFile wide(folder.filePath(QStringLiteral("cherry-51.wav")));
        QVERIFY(wide.open(QIODevice::WriteOnly));
        wide.write(KeyRecording::wav16(QVector<float>(4800, 0.5f), 48000, 2));
        wide.close();
        QCOMPARE(KeySounds::recordings(folder.path(), QStringLiteral("cherry")).size(), 9);

        KeySounds sounds(nullptr, folder.path());
        QSignalSpy loaded(&sounds, &KeySounds::recordingsLoaded);
        sounds.prepare(KeySoundProfile::cherry);
        QTRY_VERIFY_WITH_TIMEOUT(sounds.isPlaying(), patience);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, patience);
        QCOMPARE(sounds.recordedCount(), 9);
        m_heard.clear();
        loudest();
        QTest::qWait(200);
        m_heard.clear();
        QCOMPARE(loudest(), 0);
        sounds.play(true, 3, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(loudest() > 3000, patience);
        // A synthesized profile afterwards plays no recording.
        sounds.prepare(KeySoundProfile::soft);
        QCOMPARE(sounds.recordedCount(), 0);
        sounds.stop();
    }
};

QTEST_GUILESS_MAIN(TstKeySounds)
#include "tst_key_sounds.moc"
