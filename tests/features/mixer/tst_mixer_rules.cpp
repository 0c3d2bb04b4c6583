#include "features/mixer/rules/dial_geometry.h"
#include "features/mixer/rules/dial_knob_math.h"
#include "features/mixer/rules/mixer_plan.h"
#include "kit/mixer_memory.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using OptString = std::optional<QString>;
Q_DECLARE_METATYPE(OptString)

class TstMixerRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clampedGain_data()
    {
        QTest::addColumn<float>("gain");
        QTest::addColumn<float>("expected");
        QTest::newRow("below") << -1.0f << 0.0f;
        QTest::newRow("above") << 2.5f << 2.0f;
        QTest::newRow("top") << 2.0f << 2.0f;
        QTest::newRow("zero") << 0.0f << 0.0f;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 1.0f;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 1.0f;
    }
    void clampedGain()
    {
        QFETCH(float, gain);
        QFETCH(float, expected);
        QCOMPARE(MixerPlan::clampedGain(gain), expected);
    }

    void storedOutput_data()
    {
        QTest::addColumn<OptString>("uid");
        QTest::addColumn<OptString>("expected");
        QTest::newRow("none") << OptString() << OptString();
        QTest::newRow("empty") << OptString(QString()) << OptString();
        QTest::newRow("blanks") << OptString(QStringLiteral(" \n\t ")) << OptString();
        QTest::newRow("trimmed") << OptString(QStringLiteral(" alsa_output.pci a\n")) << OptString(QStringLiteral("alsa_output.pci a"));
    }
    void storedOutput()
    {
        QFETCH(OptString, uid);
        QFETCH(OptString, expected);
        QCOMPARE(MixerPlan::storedOutput(uid), expected);
    }

    void needsTap_data()
    {
        QTest::addColumn<float>("gain");
        QTest::addColumn<OptString>("output");
        QTest::addColumn<bool>("expected");
        for (float g : {0.98f, 0.99f, 1.0f, 1.01f, 1.02f})
            QTest::addRow("%g untouched", double(g)) << g << OptString() << false;
        for (float g : {0.97f, 1.03f, 0.0f, 2.0f})
            QTest::addRow("%g changed", double(g)) << g << OptString() << true;
        QTest::newRow("routed") << 1.0f << OptString(QStringLiteral("quellix_b")) << true;
        QTest::newRow("blank route") << 1.0f << OptString(QStringLiteral("  ")) << false;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << OptString() << false;
    }
    void needsTap()
    {
        QFETCH(float, gain);
        QFETCH(OptString, output);
        QFETCH(bool, expected);
        QCOMPARE(MixerPlan::needsTap(gain, output), expected);
    }

    void togglingFavorite()
    {
        const QString music = QStringLiteral("org.gnome.Music");
        MixerMemory m;
        m.favorites = {QStringLiteral("a"), music, QStringLiteral("b")};
        m.gains.insert(music, 0.5f);
        const MixerMemory removed = MixerPlan::togglingFavorite(music, m);
        QCOMPARE(removed.favorites, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(removed.gains, m.gains);
        MixerMemory single;
        single.favorites = {QStringLiteral("a")};
        QCOMPARE(MixerPlan::togglingFavorite(music, single).favorites, QStringList({QStringLiteral("a"), music}));
        QCOMPARE(MixerPlan::togglingFavorite(QString(), single), single);
    }

    void memoryDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("all three") << QByteArray(R"({"favorites":["a"],"outputs":{"a":"x"},"gains":{"a":0.5}})") << true;
        QTest::newRow("extra key") << QByteArray(R"({"favorites":[],"outputs":{},"gains":{},"x":1})") << true;
        QTest::newRow("no gains") << QByteArray(R"({"favorites":[],"outputs":{}})") << false;
        QTest::newRow("gain as text") << QByteArray(R"({"favorites":[],"outputs":{},"gains":{"a":"1"}})") << false;
        QTest::newRow("output as number") << QByteArray(R"({"favorites":[],"outputs":{"a":1},"gains":{}})") << false;
    }
    void memoryDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(MixerMemory::fromJson(QJsonDocument::fromJson(json).object()).has_value(), decodes);
    }

    void memoryWritesShortGains()
    {
        MixerMemory m;
        m.gains.insert(QStringLiteral("a"), 1.01f);
        const QByteArray text = QJsonDocument(m.toJson().toObject()).toJson(QJsonDocument::Compact);
        QVERIFY2(text.contains("\"a\":1.01}"), text.constData());
        QCOMPARE(MixerMemory::fromJson(m.toJson())->gains.value(QStringLiteral("a")), 1.01f);
        MixerMemory reordered;
        reordered.favorites = {QStringLiteral("b"), QStringLiteral("a")};
        MixerMemory ordered;
        ordered.favorites = {QStringLiteral("a"), QStringLiteral("b")};
        QVERIFY(!(reordered == ordered));
    }

    void edgeBand_data()
    {
        QTest::addColumn<bool>("left");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<bool>("opens");
        // Screen 0…1920 × 0…1080, tab centred at y 540.
        QTest::newRow("left minX+2, 65 above") << true << QPointF(2, 475) << true;
        QTest::newRow("left minX+3") << true << QPointF(3, 540) << false;
        QTest::newRow("left 66 away") << true << QPointF(0, 474) << false;
        QTest::newRow("right maxX-3") << false << QPointF(1917, 540) << true;
        QTest::newRow("right maxX-4") << false << QPointF(1916, 540) << false;
    }
    void edgeBand()
    {
        QFETCH(bool, left);
        QFETCH(QPointF, pointer);
        QFETCH(bool, opens);
        const QRectF screen(0, 0, 1920, 1080);
        const QRectF tab = DialGeometry::tab(screen, left);
        QCOMPARE(DialGeometry::nearEdge(pointer, screen, tab, left), opens);
    }

    void placement()
    {
        const QRectF visible(0, 30, 1920, 1050); // a panel along the top
        QCOMPARE(DialGeometry::tab(visible, true), QRectF(0, 489, 6, 132));
        QCOMPARE(DialGeometry::tab(visible, false), QRectF(1914, 489, 6, 132));
        QCOMPARE(DialGeometry::panel(visible, true), QRectF(4, 345, 300, 420));
        QCOMPARE(DialGeometry::panel(visible, false), QRectF(1616, 345, 300, 420));
        const QRectF panel(4, 345, 300, 420);
        QVERIFY(DialGeometry::keepsOpen(QPointF(320, 400), panel));
        QVERIFY(!DialGeometry::keepsOpen(QPointF(321, 400), panel));
        QVERIFY(!DialGeometry::keepsOpen(QPointF(100, 328), panel));
    }

    void knob_data()
    {
        QTest::addColumn<double>("got");
        QTest::addColumn<double>("expected");
        QTest::newRow("arc at 0") << DialKnobMath::arcFraction(0) << 0.0008;
        QTest::newRow("arc at 0.5") << DialKnobMath::arcFraction(0.5) << 0.4;
        QTest::newRow("arc at 1.2") << DialKnobMath::arcFraction(1.2) << 0.8;
        QTest::newRow("drag up 80 from 0.2") << DialKnobMath::dragged(0.2, -80) << 0.7;
        QTest::newRow("drag up far") << DialKnobMath::dragged(0.2, -400) << 1.0;
        QTest::newRow("drag down far") << DialKnobMath::dragged(0.2, 400) << 0.0;
        QTest::newRow("notch") << DialKnobMath::scrolled(0.5, 30) << 0.6;
        QTest::newRow("scroll -600") << DialKnobMath::scrolled(0.5, -600) << 0.0;
        QTest::newRow("adjust up") << DialKnobMath::adjusted(0.98, true) << 1.0;
        QTest::newRow("timer top") << DialKnobMath::timerMinutes(1.0) << 60.0;
        QTest::newRow("timer bottom") << DialKnobMath::timerMinutes(0.0) << 1.0;
        QTest::newRow("timer 10") << DialKnobMath::timerMinutes(10.0 / 60) << 10.0;
    }
    void knob()
    {
        QFETCH(double, got);
        QFETCH(double, expected);
        QVERIFY2(std::fabs(got - expected) < 1e-9, qPrintable(QString::number(got)));
    }

    void knobTexts()
    {
        QCOMPARE(DialKnobMath::volumeText(0.356), QStringLiteral("35 %"));
        QCOMPARE(DialKnobMath::volumeText(1), QStringLiteral("100 %"));
        QCOMPARE(DialKnobMath::minutesText(10), QStringLiteral("10 Min."));
        // As pactl shows the same loudness: the cube root of the amplitude.
        QCOMPARE(DialKnobMath::levelText(0.3f), QStringLiteral("67 %"));
        QCOMPARE(DialKnobMath::levelText(1.0f), QStringLiteral("100 %"));
        QCOMPARE(DialKnobMath::levelText(2.0f), QStringLiteral("126 %"));
        QCOMPARE(DialKnobMath::levelText(0.0f), QStringLiteral("0 %"));
        for (int percent : {0, 30, 67, 100, 126})
            QCOMPARE(DialKnobMath::mixerPercent(DialKnobMath::gainForPercent(percent)), percent);
        QVERIFY(std::fabs(DialKnobMath::gainForPercent(67) - 0.300763f) < 1e-5f);
        QCOMPARE(DialKnobMath::gainForPercent(500), 2.0f);
    }
};

QTEST_APPLESS_MAIN(TstMixerRules)
#include "tst_mixer_rules.moc"
