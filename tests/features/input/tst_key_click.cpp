#include "features/input/rules/key_click.h"
#include "features/input/rules/key_recording.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>

class TstKeyClick final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lengths_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("large");
        QTest::addColumn<int>("release");
        QTest::newRow("soft") << int(KeySoundProfile::soft) << 2205 << 2866 << 1212;
        QTest::newRow("click") << int(KeySoundProfile::click) << 1764 << 2293 << 970;
        QTest::newRow("typewriter") << int(KeySoundProfile::typewriter) << 3969 << 5159 << 2182;
        QTest::newRow("thock") << int(KeySoundProfile::thock) << 4851 << 6306 << 2668;
        QTest::newRow("blue") << int(KeySoundProfile::blue) << 3087 << 4013 << 1697;
        QTest::newRow("bubble") << int(KeySoundProfile::bubble) << 3528 << 4586 << 1940;
        QTest::newRow("recorded ones click") << int(KeySoundProfile::cherry) << 1764 << 2293 << 970;
    }
    void lengths()
    {
        QFETCH(int, profile);
        QFETCH(int, press);
        QFETCH(int, large);
        QFETCH(int, release);
        const auto p = KeySoundProfile(profile);
        QCOMPARE(KeyClick::synthesize(p, 44100, 1, false).size(), press);
        QCOMPARE(KeyClick::synthesize(p, 44100, 4, false).size(), large);
        QCOMPARE(KeyClick::synthesize(p, 44100, 0, true).size(), release);
    }

    void everySoundIsAudibleUnclippedAndStartsSilent()
    {
        for (const KeySoundProfile p : RawEnum::allCases<KeySoundProfile>()) {
            for (int variant = 0; variant <= 4; ++variant) {
                for (bool release : {false, true}) {
                    const QVector<float> s = KeyClick::synthesize(p, 48000, variant, release);
                    QVERIFY(!s.isEmpty());
                    float peak = 0;
                    for (float x : s)
                        peak = std::max(peak, std::abs(x));
                    const QByteArray what = RawEnum::rawValue(p).toLatin1() + ' ' + QByteArray::number(variant)
                                            + (release ? " release" : " press");
                    QVERIFY2(peak > 0.02f && peak <= 1.0f, what.constData());
                    QVERIFY2(s.first() == 0.0f, what.constData());
                    QVERIFY2(s == KeyClick::synthesize(p, 48000, variant, release), what.constData());
                }
            }
        }
    }

    void variants()
    {
        QCOMPARE(KeyClick::variantFor(49), 4); // Space
        QCOMPARE(KeyClick::variantFor(36), 4); // Return
        QCOMPARE(KeyClick::variantFor(0), 0);
        QCOMPARE(KeyClick::variantFor(1), 1);
        QCOMPARE(KeyClick::variantFor(4), 0);
        QVERIFY(KeyClick::isRecorded(KeySoundProfile::cherry));
        QVERIFY(!KeyClick::isRecorded(KeySoundProfile::click));
    }

    void recordingFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("frames"); // -1: skipped
        const QVector<float> ramp{0.0f, 0.25f, -0.5f, 1.0f, -1.0f};
        const QByteArray good = KeyRecording::wav16(ramp);
        QTest::newRow("16-bit mono 44.1 kHz") << good << 5;
        // A list chunk before the samples, of odd length (padded).
        QByteArray listed = good;
        listed.insert(36, QByteArray("LIST\x03\x00\x00\x00" "abc\x00", 12));
        QTest::newRow("other chunk before the samples") << listed << 5;
        QByteArray floats = good.left(36);
        floats.replace(20, 2, QByteArray("\x03\x00", 2));   // IEEE float
        floats.replace(32, 4, QByteArray("\x04\x00\x20\x00", 4)); // 4 bytes a frame, 32 bits
        floats += QByteArray("data\x08\x00\x00\x00", 8);
        for (float v : {0.0f, -2.0f}) {
            char b[4];
            qToLittleEndian(v, b);
            floats.append(b, 4);
        }
        QTest::newRow("32-bit float") << floats << 2;
        QTest::newRow("48 kHz") << KeyRecording::wav16(ramp, 48000) << -1;
        QTest::newRow("stereo") << KeyRecording::wav16(ramp, 44100, 2) << -1;
        QTest::newRow("cut inside the header") << good.left(30) << -1;
        QTest::newRow("samples cut short") << good.left(44 + 6) << 3;
        QTest::newRow("no samples") << good.left(44) << -1;
        QByteArray huge = good;
        huge.replace(40, 4, QByteArray("\xff\xff\xff\x7f", 4));
        QTest::newRow("data length past the end") << huge << 5;
        QByteArray loop = good;
        loop.replace(16, 4, QByteArray("\xf8\xff\xff\xff", 4)); // a format chunk claiming 4 GB
        QTest::newRow("chunk length past the end") << loop << -1;
        QTest::newRow("not RIFF") << QByteArray("RIFX") + good.mid(4) << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }

    void recordingFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, frames);
        const auto samples = KeyRecording::readWav(file);
        QCOMPARE(samples ? int(samples->size()) : -1, frames);
        if (samples) {
            QVERIFY(std::all_of(samples->cbegin(), samples->cend(), [](float v) { return v >= -1 && v <= 1; }));
            QCOMPARE((*samples)[0], 0.0f);
        }
    }

    void soxFilesOfAnotherFormatAreSkipped()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            QSKIP("needs sox (scripts/install-deps.sh)");
        QTemporaryDir dir;
        const auto make = [&](const QString& name, const QStringList& format) {
            const QString path = dir.filePath(name);
            QProcess::execute(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format
                                  + QStringList{path, QStringLiteral("synth"), QStringLiteral("0.1"),
                                                QStringLiteral("sine"), QStringLiteral("1000")});
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray wide = make(QStringLiteral("stereo.wav"), {QStringLiteral("-r"), QStringLiteral("48000"),
                                                                   QStringLiteral("-c"), QStringLiteral("2"),
                                                                   QStringLiteral("-b"), QStringLiteral("16")});
        const QByteArray right = make(QStringLiteral("mono.wav"), {QStringLiteral("-r"), QStringLiteral("44100"),
                                                                  QStringLiteral("-c"), QStringLiteral("1"),
                                                                  QStringLiteral("-b"), QStringLiteral("16")});
        QVERIFY(!wide.isEmpty() && !right.isEmpty());
        QVERIFY(!KeyRecording::readWav(wide));
        QCOMPARE(KeyRecording::readWav(right).value_or(QVector<float>()).size(), 4410);
    }

    void recordingSetsAndRate()
    {
        const QStringList names{QStringLiteral("ptick-2.wav"), QStringLiteral("cherry-02.wav"),
                                QStringLiteral("cherry-01.WAV"), QStringLiteral("cherryish.wav"),
                                QStringLiteral("cherry-03.txt"), QStringLiteral("pclick-1.wav")};
        QCOMPARE(KeyRecording::setOf(names, QStringLiteral("cherry")),
                 (QStringList{QStringLiteral("cherry-01.WAV"), QStringLiteral("cherry-02.wav")}));
        QVERIFY(KeyRecording::setOf(names, QString()).isEmpty());
        QCOMPARE(KeyRecording::prefix(KeySoundProfile::pellwinTick), QStringLiteral("ptick"));
        QVERIFY(KeyRecording::prefix(KeySoundProfile::click).isEmpty());

        QVector<float> second(44100, 0.5f);
        second[0] = 0;
        const QVector<float> up = KeyRecording::resampled(second, 44100, 48000);
        QCOMPARE(up.size(), 48000);
        QCOMPARE(up[0], 0.0f);
        QCOMPARE(up.last(), 0.5f);
    }
};

QTEST_GUILESS_MAIN(TstKeyClick)
#include "tst_key_click.moc"
