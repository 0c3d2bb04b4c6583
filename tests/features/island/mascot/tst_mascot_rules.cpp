#include "features/island/mascot/rules/brisko_cry.h"
#include "features/island/mascot/rules/mascot_rules.h"
#include "features/island/rules/brisko_lines.h"

#include <QTest>

#include <cmath>

using BriskoMascot::Mood;
using HangingRules::Reaction;

// Declared before the tables use them (clang requires it).
Q_DECLARE_METATYPE(Reaction)
Q_DECLARE_METATYPE(Mood)

class TestMascotRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cryLengths_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::newRow("tap") << "tap" << 44100.0 << 7056;
        QTest::newRow("drag") << "drag" << 44100.0 << 10584;
        QTest::newRow("land") << "land" << 44100.0 << 7938;
        QTest::newRow("tap at 100 Hz") << "tap" << 100.0 << 64;
        QTest::newRow("drag at 100 Hz") << "drag" << 100.0 << 64;
        QTest::newRow("land at 48 kHz") << "land" << 48000.0 << 8640;
    }
    void cryLengths()
    {
        QFETCH(QString, raw);
        QFETCH(double, rate);
        QFETCH(int, count);
        const auto cry = BriskoCries::fromRaw(raw);
        QVERIFY(cry);
        QCOMPARE(BriskoCries::rawValue(*cry), raw);
        const QList<float> s = BriskoCries::samples(*cry, rate);
        QCOMPARE(s.size(), count);
        QCOMPARE(s.first(), 0.0f);
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, std::abs(v));
        QVERIFY2(peak <= 0.42f * 1.32f, qPrintable(QString::number(peak)));
        QVERIFY(peak > 0.1f || rate < 1000); // audible, not a silent buffer
    }

    void crySample()
    {
        // The phase is pitch × time, not an accumulated phase: a summed
        // phase gives a different value here.
        QVERIFY(std::abs(BriskoCries::samples(BriskoCry::tap, 44100)[1000] - (-0.180f)) < 0.001f);
        QVERIFY(!BriskoCries::fromRaw(QStringLiteral("Tap")));
        QVERIFY(!BriskoCries::fromRaw(QString()));
    }

    void look_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QSizeF>("look");
        QTest::addColumn<QPointF>("pupil");
        // Anchor at (500, 500); screen y grows upward.
        QTest::newRow("at the anchor") << QPointF(500, 500) << QSizeF(0, 0) << QPointF(0, 0);
        QTest::newRow("60 right") << QPointF(560, 500) << QSizeF(0.5, 0) << QPointF(1.3, 0);
        QTest::newRow("500 below") << QPointF(500, 0) << QSizeF(0, 1) << QPointF(0, 2.6);
        QTest::newRow("120 below") << QPointF(500, 380) << QSizeF(0, 1) << QPointF(0, 2.6);
        QTest::newRow("half a point left") << QPointF(499.5, 500) << QSizeF(-0.5 / 120, 0) << QPointF(-2.6 * 0.5 / 120, 0);
        QTest::newRow("far above right") << QPointF(800, 900) << QSizeF(0.6, -0.8) << QPointF(1.56, -2.08);
    }
    void look()
    {
        QFETCH(QPointF, pointer);
        QFETCH(QSizeF, look);
        QFETCH(QPointF, pupil);
        const QSizeF got = BriskoMascot::look({500, 500}, pointer);
        QVERIFY2(std::abs(got.width() - look.width()) < 1e-9 && std::abs(got.height() - look.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1 %2").arg(got.width()).arg(got.height())));
        const QPointF p = BriskoMascot::pupilOffset(got);
        QVERIFY(std::abs(p.x() - pupil.x()) < 1e-9 && std::abs(p.y() - pupil.y()) < 1e-9);
    }

    void clock_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("blink");
        QTest::newRow("start of a period") << 4.2 * 1000 + 0.05 << true;
        QTest::newRow("just after") << 4.2 * 1000 + 0.13 << false;
        QTest::newRow("mid period") << 2.0 << false;
        QTest::newRow("before 2001") << -4.2 + 0.05 << true;
    }
    void clock()
    {
        QFETCH(double, t);
        QFETCH(bool, blink);
        QCOMPARE(BriskoMascot::blinks(t), blink);
        QCOMPARE(BriskoMascot::bob(t, true), 0.0);
        QVERIFY(std::abs(BriskoMascot::bob(t, false) - 1.2 * std::sin(2.2 * t)) < 1e-12);
    }

    void referenceDate()
    {
        QCOMPARE(BriskoMascot::referenceSeconds(978307200000), 0.0);
        QCOMPARE(BriskoMascot::eyeWidth(Mood::lifted), 12.0);
        QCOMPARE(BriskoMascot::eyeWidth(Mood::normal), 11.0);
    }

    void hearts()
    {
        // At rest nothing shows; a burst starts together 4 pt above the
        // centre and ends on the 34 × 38 ellipse, fanning upward.
        QCOMPARE(HeartBurst::opacity(1), 0.0);
        QCOMPARE(HeartBurst::opacity(0), 1.0);
        for (int i = 0; i < HeartBurst::items; ++i) {
            QCOMPARE(HeartBurst::offset(i, 0), QPointF(0, -4));
            const QPointF end = HeartBurst::offset(i, 1);
            QVERIFY(end.y() < -4);
            const double onEllipse = std::pow(end.x() / 34, 2) + std::pow((end.y() + 4) / 38, 2);
            QVERIFY(std::abs(onEllipse - 1) < 1e-9);
        }
        QVERIFY(HeartBurst::offset(0, 1).x() < HeartBurst::offset(5, 1).x());
        QCOMPARE(HeartBurst::easeOut(0), 0.0);
        QCOMPARE(HeartBurst::easeOut(1), 1.0);
        QVERIFY(HeartBurst::easeOut(0.5) > 0.5);
    }

    void taps_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<Reaction>("reaction");
        QTest::newRow("1 jumps") << 1 << Reaction::jump;
        QTest::newRow("2 shakes") << 2 << Reaction::shake;
        QTest::newRow("3 pops") << 3 << Reaction::pop;
        QTest::newRow("4 jumps again") << 4 << Reaction::jump;
    }
    void taps()
    {
        QFETCH(int, taps);
        QFETCH(Reaction, reaction);
        QCOMPARE(HangingRules::reaction(taps), reaction);
    }

    void mood_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<bool>("talking");
        QTest::addColumn<Mood>("tapMood");
        QTest::addColumn<Mood>("shown");
        QTest::newRow("rest") << false << false << Mood::normal << Mood::normal;
        QTest::newRow("after a tap") << false << false << Mood::happy << Mood::happy;
        QTest::newRow("speaking") << false << true << Mood::normal << Mood::happy;
        QTest::newRow("dragged while speaking") << true << true << Mood::happy << Mood::lifted;
    }
    void mood()
    {
        QFETCH(bool, dragging);
        QFETCH(bool, talking);
        QFETCH(Mood, tapMood);
        QFETCH(Mood, shown);
        QCOMPARE(HangingRules::displayedMood(dragging, talking, tapMood), shown);
    }

    void clamp_data()
    {
        QTest::addColumn<QPointF>("saved");
        QTest::addColumn<QSizeF>("moved");
        QTest::addColumn<double>("openWidth");
        QTest::addColumn<double>("openHeight");
        QTest::addColumn<QPointF>("result");
        QTest::newRow("inside") << QPointF(-24, 30) << QSizeF(-10, -5) << 648.0 << 172.0 << QPointF(-34, 25);
        QTest::newRow("x past the trailing edge") << QPointF(-24, 30) << QSizeF(74, 0) << 648.0 << 172.0 << QPointF(8, 30);
        QTest::newRow("x past the leading edge") << QPointF(-24, 30) << QSizeF(-576, 0) << 500.0 << 172.0
                                                 << QPointF(-454, 30);
        QTest::newRow("y too low") << QPointF(-24, 30) << QSizeF(0, 70) << 648.0 << 172.0 << QPointF(-24, 36);
        QTest::newRow("y above the top") << QPointF(-24, 30) << QSizeF(0, -500) << 648.0 << 172.0 << QPointF(-24, -134);
        QTest::newRow("tiny island") << QPointF(0, 0) << QSizeF(0, 0) << 20.0 << 10.0 << QPointF(8, 28);
    }
    void clamp()
    {
        QFETCH(QPointF, saved);
        QFETCH(QSizeF, moved);
        QFETCH(double, openWidth);
        QFETCH(double, openHeight);
        QFETCH(QPointF, result);
        QCOMPARE(HangingRules::dropped(saved, moved, openWidth, openHeight), result);
    }

    void dragCries_data()
    {
        QTest::addColumn<double>("since");
        QTest::addColumn<QSizeF>("moved");
        QTest::addColumn<bool>("cries");
        QTest::newRow("far and late") << 0.3 << QSizeF(11, 0) << true;
        QTest::newRow("far but soon") << 0.2 << QSizeF(40, 0) << false;
        QTest::newRow("late but near") << 1.0 << QSizeF(6, 8) << false;
        QTest::newRow("diagonal over 10") << 0.23 << QSizeF(8, 7) << true;
    }
    void dragCries()
    {
        QFETCH(double, since);
        QFETCH(QSizeF, moved);
        QFETCH(bool, cries);
        QCOMPARE(HangingRules::dragCries(since, moved, {0, 0}), cries);
    }

    void place()
    {
        // The default offset puts the centre 47 pt left of the open
        // content's bottom trailing corner and 11 pt below it.
        const QPointF c = HangingRules::centre(1000, 648, 172, {HangingRules::defaultX, HangingRules::defaultY}, 0);
        QCOMPARE(c, QPointF(500 + 324 - 47, 172 + 11));
        QCOMPARE(HangingRules::centre(1000, 648, 172, {0, 0}, -16), QPointF(801, 137));
    }

    void speech_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mascot");
        QTest::addColumn<bool>("speaks");
        QTest::addColumn<QString>("said");
        QTest::newRow("trimmed") << "  Ja?\n" << true << true << "Ja?";
        QTest::newRow("blanks") << "   " << true << true << QString();
        QTest::newRow("speech off") << "Ja?" << true << false << QString();
        QTest::newRow("mascot off") << "Ja?" << false << true << QString();
    }
    void speech()
    {
        QFETCH(QString, text);
        QFETCH(bool, mascot);
        QFETCH(bool, speaks);
        QFETCH(QString, said);
        QCOMPARE(BriskoSpeech::line(text, mascot, speaks).value_or(QString()), said);
    }

    void agentDone()
    {
        QCOMPARE(BriskoLines::agentDone(QStringLiteral("  Quellix\n")), QStringLiteral("Quellix ist fertig."));
        QCOMPARE(BriskoLines::agentDone(QStringLiteral(" \t")), QStringLiteral("Claude ist fertig."));
    }

    void rate()
    {
        QCOMPARE(BriskoSpeech::wordsPerMinute(0.5), 192.0f);
        QCOMPARE(BriskoSpeech::wordsPerMinute(0.35), 120.0f);
    }
};

QTEST_APPLESS_MAIN(TestMascotRules)
#include "tst_mascot_rules.moc"
