#include "features/input/rules/input_dispatcher.h"

#include <QTest>

namespace K = EvdevKey;

Q_DECLARE_METATYPE(TapEvent)

namespace {

TapEvent key(int code, int value, double time = 0)
{
    TapEvent e;
    e.code = code;
    e.value = value;
    e.time = time;
    return e;
}

TapEvent step(int vertical, int horizontal, int vHiRes = 0, int hHiRes = 0)
{
    TapEvent e;
    e.kind = TapEvent::Kind::wheel;
    e.vertical = vertical;
    e.horizontal = horizontal;
    e.verticalHiRes = vHiRes;
    e.horizontalHiRes = hHiRes;
    return e;
}

InputDispatcher::Context allOn()
{
    InputDispatcher::Context c;
    c.mouse = c.finder = c.quitProtection = true;
    c.app = QStringLiteral("org.example.Editor");
    return c;
}

/// A scripted stream: "which events went on" as a string of p (passed) and d (dropped).
QString run(InputDispatcher& d, const QList<TapEvent>& events, const InputDispatcher::Context& c,
            QStringList* toasts = nullptr, QList<TapKey>* sent = nullptr)
{
    QString out;
    for (const TapEvent& e : events) {
        const auto r = d.handle(e, c);
        out += r.pass ? QLatin1Char('p') : QLatin1Char('d');
        if (toasts && !r.toast.isEmpty())
            *toasts << r.toast;
        if (sent)
            *sent << r.keys;
    }
    return out;
}

} // namespace

class TstInputDispatcher final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quitGuard_data()
    {
        QTest::addColumn<QString>("secondApp");
        QTest::addColumn<int>("secondKey");
        QTest::addColumn<double>("secondTime");
        QTest::addColumn<QString>("expected"); // both presses and releases
        QTest::addColumn<int>("toasts");
        QTest::newRow("second press confirms") << "org.example.Editor" << K::q << 11.4 << "ddpp" << 1;
        QTest::newRow("too late asks again") << "org.example.Editor" << K::q << 11.5 << "dddd" << 2;
        QTest::newRow("other shortcut asks") << "org.example.Editor" << K::w << 11.0 << "dddd" << 2;
        QTest::newRow("other application asks") << "org.example.Mail" << K::q << 11.0 << "dddd" << 2;
    }
    void quitGuard()
    {
        QFETCH(QString, secondApp);
        QFETCH(int, secondKey);
        QFETCH(double, secondTime);
        QFETCH(QString, expected);
        QFETCH(int, toasts);
        InputDispatcher d;
        auto c = allOn();
        c.rules.protectQuit = c.rules.protectClose = true;
        run(d, {key(K::leftCtrl, 1, 10)}, c);
        QStringList shown;
        QString got = run(d, {key(K::q, 1, 10), key(K::q, 0, 10.1)}, c, &shown);
        c.app = secondApp;
        got += run(d, {key(secondKey, 1, secondTime), key(secondKey, 0, secondTime + 0.1)}, c, &shown);
        QCOMPARE(got, expected);
        QCOMPARE(shown.size(), toasts);
        QCOMPARE(shown.first(), QStringLiteral("Zum Bestätigen nochmals Strg+Q drücken"));
    }

    void quitGuardHeldNeverConfirms()
    {
        InputDispatcher d;
        auto c = allOn();
        c.rules.protectQuit = true;
        QStringList shown;
        QCOMPARE(run(d, {key(K::leftCtrl, 1, 10), key(K::q, 1, 10), key(K::q, 2, 10.3), key(K::q, 2, 10.4), key(K::q, 0, 10.5)},
                     c, &shown),
                 QStringLiteral("pdddd"));
        QCOMPARE(shown.size(), 1);
        // Other modifiers with it, or the module off: not protected.
        QCOMPARE(run(d, {key(K::leftShift, 1, 12), key(K::q, 1, 12), key(K::q, 0, 12)}, c), QStringLiteral("ppp"));
        c.quitProtection = false;
        QCOMPARE(run(d, {key(K::leftShift, 0, 13), key(K::q, 1, 13)}, c), QStringLiteral("pp"));
    }

    void rightControl()
    {
        InputDispatcher d;
        auto c = allOn();
        c.rules.rightControlSuperKey = true;
        QList<TapKey> sent;
        QCOMPARE(run(d, {key(K::rightCtrl, 1), key(K::rightCtrl, 2), key(K::rightCtrl, 0)}, c, nullptr, &sent),
                 QStringLiteral("ddd"));
        const QList<TapKey> tapped{{K::leftCtrl, true}, {K::leftAlt, true},  {K::leftMeta, true}, {K::leftMeta, false},
                                   {K::leftAlt, false}, {K::leftCtrl, false}, {K::escape, true},  {K::escape, false}};
        QCOMPARE(sent, tapped);

        // With a key in between: the key passes with the three held, no Escape.
        sent.clear();
        QCOMPARE(run(d, {key(K::rightCtrl, 1), key(K::a, 1), key(K::a, 0), key(K::rightCtrl, 0)}, c, nullptr, &sent),
                 QStringLiteral("dppd"));
        QCOMPARE(sent, tapped.mid(0, 6));
        QCOMPARE(d.modifiers(), 0u);
    }

    void rightControlReleaseNeverLost_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("excluded");
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("prompt took the focus") << true << false << false;
        QTest::newRow("excluded application") << false << true << false;
        QTest::newRow("switch turned off") << false << false << true;
    }
    void rightControlReleaseNeverLost()
    {
        QFETCH(bool, secure);
        QFETCH(bool, excluded);
        QFETCH(bool, switchedOff);
        InputDispatcher d;
        auto c = allOn();
        c.rules.rightControlSuperKey = true;
        run(d, {key(K::rightCtrl, 1), key(K::a, 1), key(K::a, 0)}, c);
        QVERIFY(d.superHeld());
        c.secure = secure;
        c.rules.rightControlSuperKey = !switchedOff;
        if (excluded)
            c.rules.excludedApps.insert(c.app);
        QList<TapKey> sent;
        run(d, {key(K::rightCtrl, 0)}, c, nullptr, &sent);
        QVERIFY(!d.superHeld());
        QCOMPARE(d.modifiers(), 0u);
        QCOMPARE(sent.size(), 3);
        QVERIFY(!sent.last().down);
    }

    void resetLetsGo()
    {
        InputDispatcher d;
        auto c = allOn();
        c.rules.rightControlSuperKey = true;
        c.rules.protectQuit = true;
        run(d, {key(K::rightCtrl, 1)}, c);
        QCOMPARE(d.reset().size(), 3);
        QCOMPARE(d.modifiers(), 0u);
        QVERIFY(d.reset().isEmpty());
        // The late release of the key then passes (nothing is held for it).
        QCOMPARE(run(d, {key(K::rightCtrl, 0)}, c), QStringLiteral("p"));
    }

    void wheel_data()
    {
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<bool>("linear");
        QTest::addColumn<bool>("invertHorizontal");
        QTest::addColumn<TapEvent>("in");
        QTest::addColumn<TapEvent>("out");
        QTest::newRow("plain step") << 1.0 << false << false << step(1, 0) << step(1, 0, 120, 0);
        QTest::newRow("high resolution scaled") << 2.5 << false << false << step(1, 0, 120) << step(2, 0, 300, 0);
        QTest::newRow("multiplier above five") << 7.0 << false << false << step(-1, 0) << step(-5, 0, -600, 0);
        QTest::newRow("multiplier zero") << 0.0 << false << false << step(0, 0, 60) << step(0, 0, 6, 0);
        QTest::newRow("linear: a fast spin is one step") << 2.0 << true << false << step(7, 0, 840) << step(2, 0, 240, 0);
        QTest::newRow("inverted sideways") << 1.0 << false << true << step(0, 2) << step(0, -2, 0, -240);
    }
    void wheel()
    {
        QFETCH(double, multiplier);
        QFETCH(bool, linear);
        QFETCH(bool, invertHorizontal);
        QFETCH(TapEvent, in);
        QFETCH(TapEvent, out);
        InputDispatcher d;
        auto c = allOn();
        c.rules.scrollMultiplier = multiplier;
        c.rules.linearScroll = linear;
        c.rules.invertHorizontal = invertHorizontal;
        const auto r = d.handle(in, c);
        QVERIFY(r.pass);
        QCOMPARE(r.event, out);
    }

    void wheelPartsAddUpToSteps()
    {
        // A slow wheel on an old mouse still scrolls low-resolution clients.
        InputDispatcher d;
        auto c = allOn();
        c.rules.scrollMultiplier = 0.5;
        QCOMPARE(d.handle(step(1, 0), c).event.vertical, 0);
        QCOMPARE(d.handle(step(1, 0), c).event.vertical, 1);
        // A linear wheel drops the parts between steps.
        c.rules.linearScroll = true;
        QVERIFY(!d.handle(step(0, 0, 40), c).pass);
    }

    void tilt_data()
    {
        QTest::addColumn<bool>("invertHorizontal");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<TapEvent>("in");
        QTest::addColumn<int>("action");
        QTest::newRow("right") << false << false << step(0, 1) << int(ExtraMouseAction::nextSpace);
        QTest::newRow("inverted right is left") << true << false << step(0, 1) << int(ExtraMouseAction::previousSpace);
        QTest::newRow("shift turns a step sideways") << false << true << step(-1, 0) << int(ExtraMouseAction::previousSpace);
        QTest::newRow("half a step sideways is none") << false << false << step(0, 0, 0, 60) << int(ExtraMouseAction::none);
        QTest::newRow("diagonal is none") << false << false << step(1, 1) << int(ExtraMouseAction::none);
    }
    void tilt()
    {
        QFETCH(bool, invertHorizontal);
        QFETCH(bool, shift);
        QFETCH(TapEvent, in);
        QFETCH(int, action);
        InputDispatcher d;
        auto c = allOn();
        c.rules.tiltRight = ExtraMouseAction::nextSpace;
        c.rules.tiltLeft = ExtraMouseAction::previousSpace;
        c.rules.invertHorizontal = invertHorizontal;
        c.rules.shiftScrollsSideways = true;
        if (shift)
            d.handle(key(K::leftShift, 1), c);
        const auto r = d.handle(in, c);
        QCOMPARE(int(r.action), action);
        QCOMPARE(r.pass, action == int(ExtraMouseAction::none));
    }

    void buttons()
    {
        InputDispatcher d;
        auto c = allOn();
        // Off: the side buttons pass unchanged.
        QCOMPARE(run(d, {key(K::buttonSide, 1), key(K::buttonSide, 0)}, c), QStringLiteral("pp"));
        c.rules.sideButtonsNavigate = true;
        c.rules.extraButton6 = ExtraMouseAction::showDesktop;
        QList<TapKey> sent;
        QCOMPARE(run(d, {key(K::buttonSide, 1), key(K::buttonSide, 0)}, c, nullptr, &sent), QStringLiteral("dd"));
        QCOMPARE(sent, (QList<TapKey>{{K::leftAlt, true}, {K::left, true}, {K::left, false}, {K::leftAlt, false}}));
        // Alt already held by the user is left held.
        sent.clear();
        run(d, {key(K::leftAlt, 1), key(K::buttonExtra, 1)}, c, nullptr, &sent);
        QCOMPARE(sent, (QList<TapKey>{{K::right, true}, {K::right, false}}));
        const auto r = d.handle(key(K::buttonBack, 1), c);
        QVERIFY(!r.pass);
        QCOMPARE(r.action, ExtraMouseAction::showDesktop);
        QCOMPARE(r.keys, (QList<TapKey>{{K::leftMeta, true}, {K::d, true}, {K::d, false}, {K::leftMeta, false}}));
        QCOMPARE(run(d, {key(K::buttonForward, 1)}, c), QStringLiteral("p"));
    }

    void bounceFilters()
    {
        InputDispatcher d;
        auto c = allOn();
        c.rules.debounceClicks = c.rules.debounceKeys = true;
        // Left twice 0.03 s apart: the second press and its release go; the
        // right button is counted on its own.
        QCOMPARE(run(d, {key(K::buttonLeft, 1, 10.00), key(K::buttonLeft, 0, 10.01), key(K::buttonRight, 1, 10.02),
                         key(K::buttonLeft, 1, 10.03), key(K::buttonLeft, 0, 10.05), key(K::buttonLeft, 1, 10.20)},
                     c),
                 QStringLiteral("pppddp"));
        // A chattering key, a held key and Shift+A.
        QCOMPARE(run(d, {key(K::a, 1, 20.00), key(K::a, 0, 20.01), key(K::a, 1, 20.03), key(K::a, 0, 20.04),
                         key(K::a, 1, 20.10), key(K::a, 2, 20.11), key(K::a, 2, 20.12)},
                     c),
                 QStringLiteral("ppddppp"));
        QCOMPARE(run(d, {key(K::leftShift, 1, 21), key(K::a, 1, 21.00), key(K::a, 0, 21.01), key(K::a, 1, 21.02)}, c),
                 QStringLiteral("pppp"));
        c.mouse = false;
        QCOMPARE(run(d, {key(K::leftShift, 0, 22), key(K::a, 1, 22.00), key(K::a, 0, 22.01), key(K::a, 1, 22.02)}, c),
                 QStringLiteral("pppp"));
    }

    void plainPaste()
    {
        InputDispatcher d;
        auto c = allOn();
        c.rules.plainPaste = true;
        run(d, {key(K::leftCtrl, 1), key(K::leftAlt, 1), key(K::leftShift, 1)}, c);
        auto r = d.handle(key(K::v, 1), c);
        QVERIFY(!r.pass);
        QVERIFY(r.plainPaste);
        // Strg stays held for the paste, Alt and Umschalt go up.
        QCOMPARE(r.keys, (QList<TapKey>{{K::leftAlt, false}, {K::leftShift, false}}));
        QCOMPARE(d.modifiers(), TapModifier::control);
        QVERIFY(!d.handle(key(K::v, 2), c).plainPaste);
        QCOMPARE(run(d, {key(K::v, 0)}, c), QStringLiteral("d"));
        c.finder = false;
        QCOMPARE(run(d, {key(K::v, 1), key(K::v, 0)}, c), QStringLiteral("pp"));
        // Strg+V alone is an ordinary paste.
        c.finder = true;
        QCOMPARE(run(d, {key(K::leftAlt, 0), key(K::leftShift, 0), key(K::v, 0), key(K::v, 1)}, c), QStringLiteral("pppp"));
    }

    void excludedAndPromptsPass()
    {
        InputDispatcher d;
        auto c = allOn();
        c.rules.protectQuit = c.rules.debounceKeys = true;
        c.rules.sideButtonsNavigate = true;
        c.secure = true;
        QCOMPARE(run(d, {key(K::leftCtrl, 1), key(K::q, 1), key(K::buttonSide, 1)}, c), QStringLiteral("ppp"));
        c.secure = false;
        c.rules.excludedApps.insert(c.app);
        QCOMPARE(run(d, {key(K::q, 0), key(K::q, 1), key(K::buttonSide, 0), key(K::buttonSide, 1)}, c), QStringLiteral("pppp"));
    }

    void smoothScrollGlidesOutTheWholeDistance()
    {
        InputDispatcher d;
        auto c = allOn();
        c.rules.smoothScroll = true;
        c.rules.tiltRight = ExtraMouseAction::nextSpace;
        // Two detents down, a tilt to the right: nothing goes on at once, and
        // the tilt fires no action.
        auto r = d.handle(step(-1, 0, -120), c);
        QVERIFY(!r.pass && r.smoothScroll);
        r = d.handle(step(-1, 0), c);
        QVERIFY(!r.pass);
        r = d.handle(step(0, 1), c);
        QVERIFY(!r.pass && r.keys.isEmpty() && r.action == ExtraMouseAction::none);
        QList<int> steps;
        int total = 0, lines = 0, sideways = 0;
        while (const auto s = d.scrollFrame(c)) {
            steps << s->vertical;
            total += s->vertical;
            lines += s->verticalLines;
            sideways += s->horizontal;
            QVERIFY(steps.size() < 60);
        }
        // An ease-out: the first frame moves most, each later one no more.
        QVERIFY(steps.size() > 5);
        QCOMPARE(steps.first(), -72);
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY(std::abs(steps[i]) <= std::abs(steps[i - 1]));
        QVERIFY(std::abs(total + 240) <= 2);
        QCOMPARE(lines, -2);
        QVERIFY(std::abs(sideways - 120) <= 2);
        QVERIFY(!d.gliding());
    }

    void smoothScrollEndsWithTheFocusAPromptOrTheSwitch_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("another app") << 0;
        QTest::newRow("a password prompt") << 1;
        QTest::newRow("switched off") << 2;
        QTest::newRow("mouse module off") << 3;
        QTest::newRow("focus moved (reset)") << 4;
    }

    void smoothScrollEndsWithTheFocusAPromptOrTheSwitch()
    {
        QFETCH(int, change);
        InputDispatcher d;
        auto c = allOn();
        c.rules.smoothScroll = true;
        d.handle(step(3, 0, 360), c);
        QVERIFY(d.scrollFrame(c));
        switch (change) {
        case 0: c.app = QStringLiteral("org.example.Browser"); break;
        case 1: c.secure = true; break;
        case 2: c.rules.smoothScroll = false; break;
        case 3: c.mouse = false; break;
        default: d.reset(); break;
        }
        QVERIFY(!d.scrollFrame(c));
        QVERIFY(!d.gliding());
        // The rest was dropped, not kept for later.
        c = allOn();
        c.rules.smoothScroll = true;
        QVERIFY(!d.scrollFrame(c));
    }
};

QTEST_GUILESS_MAIN(TstInputDispatcher)
#include "tst_input_dispatcher.moc"
