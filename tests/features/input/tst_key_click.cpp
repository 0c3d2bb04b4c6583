#include "features/input/rules/key_click.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(TstKeyClick)
#include "tst_key_click.moc"
