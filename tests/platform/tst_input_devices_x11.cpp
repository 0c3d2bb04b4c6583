// The X11 input backends against a real X server, driven by xdotool (XTest,
// as a keyboard would type): the key watch, the keyboard lock and its
// watchdog, and the pointer acceleration profile.

#include "core/hot_keys.h"
#include "platform/key_watch.h"
#include "platform/keyboard_lock.h"
#include "platform/pointer_acceleration.h"
#include "platform/synthetic_keys.h"
#include "x11_tools.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <tuple>

namespace {

void key(const QString& keys)
{
    X11Tools::run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

/// Counts the Page Down presses it gets.
class PageDownCounter final : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_PageDown)
            ++presses;
    }
};

} // namespace

class TstInputDevicesX11 final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool");
    }

    void keyWatchSeesShortcutsTypedAnywhere()
    {
        auto watch = KeyWatch::create();
        QVERIFY(watch->start());
        QList<std::tuple<quint32, quint32, bool>> seen;
        connect(watch.get(), &KeyWatch::key, this,
                [&seen](quint32 code, quint32 mods, bool down, bool) { seen.append({code, mods, down}); });
        key(QStringLiteral("ctrl+c"));
        // C is stored key code 8; Control comes as a key of its own first.
        const std::tuple<quint32, quint32, bool> press{8u, quint32(Shortcut::control), true};
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(press), patience);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(seen.begin(), seen.end(), [](const auto& k) { return std::get<0>(k) == 8u && !std::get<2>(k); }), patience);
        watch->stop();
    }

    void keyWatchLeavesOutTheProgramsOwnKeys()
    {
        PageDownCounter window;
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto watch = KeyWatch::create();
        QVERIFY(watch->start());
        QList<std::pair<quint32, bool>> seen;
        connect(watch.get(), &KeyWatch::key, this, [&seen](quint32 code, quint32, bool down, bool) { seen.append({code, down}); });
        key(QStringLiteral("Next"));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, patience);
        const quint32 pageDown = seen.first().first;

        // Ours reaches the window like the user's but is not reported; a
        // key typed after it shows that the watch has read past it.
        auto keys = SyntheticKeys::create();
        QVERIFY(keys->available());
        keys->postOwn(Qt::Key_PageDown);
        key(QStringLiteral("b"));
        QTRY_COMPARE_WITH_TIMEOUT(window.presses, 2, patience);
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 4, patience);
        QCOMPARE(std::count_if(seen.begin(), seen.end(), [pageDown](const auto& k) { return k.first == pageDown; }), 2);
        QCOMPARE(seen.at(2).first, 11u); // B
        watch->stop();
    }

    void lockTakesEveryKeyAndGivesItBack()
    {
        QLineEdit field;
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));

        auto lock = KeyboardLock::create();
        QSignalSpy pressed(lock.get(), &KeyboardLock::keyPressed);
        QVERIFY(lock->grab(std::chrono::seconds(30)));
        key(QStringLiteral("a"));
        key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 2, patience);
        QCOMPARE(pressed.at(0), (QVariantList{false, false}));
        QCOMPARE(pressed.at(1), (QVariantList{true, false}));
        QCOMPARE(field.text(), QString());
        // A second program cannot take the keyboard meanwhile.
        auto other = KeyboardLock::create();
        QVERIFY(!other->grab(std::chrono::seconds(1)));

        lock->release();
        QVERIFY(!lock->isGrabbed());
        key(QStringLiteral("b"));
        QTRY_COMPARE_WITH_TIMEOUT(field.text(), QStringLiteral("b"), patience);
    }

    void watchdogLetsGoAtTheLimit()
    {
        QLineEdit field;
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        auto lock = KeyboardLock::create();
        QSignalSpy expired(lock.get(), &KeyboardLock::expired);
        QVERIFY(lock->grab(std::chrono::milliseconds(300)));
        // The main thread is not asked: the keyboard comes back on its own.
        QTRY_COMPARE_WITH_TIMEOUT(expired.size(), 1, patience);
        key(QStringLiteral("c"));
        QTRY_COMPARE_WITH_TIMEOUT(field.text(), QStringLiteral("c"), patience);
        lock->release();
    }

    void accelerationProfileGoesFlatAndBack()
    {
        auto acceleration = PointerAcceleration::create();
        const QStringList devices = acceleration->devices();
        if (devices.isEmpty())
            QSKIP("needs a pointer device driven by libinput (xserver-xorg-input-libinput); this X server has none");
        const QString device = devices.first();
        const QByteArray former = *acceleration->profile(device);
        QVERIFY(acceleration->setProfile(device, PointerAcceleration::flat(former.size())));
        QCOMPARE(*acceleration->profile(device), PointerAcceleration::flat(former.size()));
        QVERIFY(acceleration->setProfile(device, former));
        QCOMPARE(*acceleration->profile(device), former);
    }
};

QTEST_MAIN(TstInputDevicesX11)
#include "tst_input_devices_x11.moc"
