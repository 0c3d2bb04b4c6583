// The input tools without device access: which key combinations they take
// for the quit guard and plain paste, what a press of them does, and the
// pages of the three modules.

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/input/input_tools.h"
#include "features/input/input_tools_settings.h"
#include "pane_picture.h"
#include "platform/fake/key_intercept_fake.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

/// A tap without devices: the test hands the filter what a mouse sends and
/// reads what would leave through the virtual device.
class StandInTap final : public InputTap {
public:
    bool start(Filter filter) override
    {
        m_filter = std::move(filter);
        return true;
    }
    void stop() override { m_filter = {}; }
    bool running() const override { return bool(m_filter); }
    void send(const Frame& frame) override { sent << frame; }
    int deviceCount() const override { return running() ? 1 : 0; }
    Frame feed(const Frame& frame) { return m_filter(frame); }
    QList<Frame> sent;

private:
    Filter m_filter;
};

constexpr quint16 evRel = 2;
constexpr quint16 relWheel = 8;
constexpr quint16 relWheelHiRes = 11;

const Shortcut ctrlQ{12, Shortcut::control};
const Shortcut ctrlW{13, Shortcut::control};
const Shortcut plainKeys{9, Shortcut::control | Shortcut::option | Shortcut::shift};

} // namespace

class TstInputTools final : public QObject {
    Q_OBJECT
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<InputTools> m_tools;
    FakeKeyIntercept* m_keys = nullptr;
    QStringList m_toasts;
    QString m_app = QStringLiteral("Editor");

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<Defaults>(QStringLiteral("tst-input-tools"));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setOnboarded(true);
        auto keys = std::make_unique<FakeKeyIntercept>();
        m_keys = keys.get();
        m_tools = std::make_unique<InputTools>(*m_prefs, std::move(keys), nullptr);
        m_tools->setFocusedAppForTesting([this] { return m_app; });
        m_toasts.clear();
        Toasts::setPresenter([this](const Toast& t, double) { m_toasts << t.text; });
    }
    void cleanup()
    {
        Toasts::setPresenter({});
        m_tools.reset();
    }

    void takesTheCombinationsOfTheSwitchedOnRules()
    {
        m_prefs->updateInputRules([](InputRules& r) { r.protectQuit = r.protectClose = r.plainPaste = true; });
        m_tools->update();
        QVERIFY(m_keys->taken.isEmpty()); // both modules off
        m_prefs->set(Module::quitProtection, true);
        m_tools->update();
        QCOMPARE(m_keys->taken, (QList<Shortcut>{ctrlQ, ctrlW}));
        m_prefs->set(Module::finder, true);
        m_prefs->updateInputRules([](InputRules& r) { r.protectClose = false; });
        m_tools->update();
        QCOMPARE(m_keys->taken, (QList<Shortcut>{ctrlQ, plainKeys}));
        m_tools->stop();
        QVERIFY(m_keys->taken.isEmpty());
        m_prefs->setOnboarded(false);
        m_tools->update();
        QVERIFY(m_keys->taken.isEmpty());
    }

    void namesTheCombinationsAnotherProgramHolds()
    {
        QSignalSpy changed(m_tools.get(), &InputTools::messageChanged);
        m_keys->heldElsewhere = {ctrlQ};
        m_prefs->updateInputRules([](InputRules& r) { r.protectQuit = r.protectClose = true; });
        m_prefs->set(Module::quitProtection, true);
        m_tools->update();
        QCOMPARE(m_keys->taken, (QList<Shortcut>{ctrlW}));
        // The key's name comes from the keyboard layout, which a test has not.
        QCOMPARE(m_tools->grabNotice(), ctrlQ.display() + QStringLiteral(" ist schon von einem anderen Programm belegt und bleibt ihm."));
        QCOMPARE(changed.size(), 1);
        // Once the guard lets go of the combinations, there is nothing to tell.
        m_prefs->updateInputRules([](InputRules& r) { r.protectQuit = false; });
        m_tools->update();
        QVERIFY(m_tools->grabNotice().isEmpty());
        QCOMPARE(changed.size(), 2);
    }

    void quitNeedsASecondPress()
    {
        m_prefs->set(Module::quitProtection, true);
        m_prefs->updateInputRules([](InputRules& r) { r.protectQuit = true; });
        m_tools->update();
        Q_EMIT m_keys->pressed(ctrlQ, false);
        Q_EMIT m_keys->pressed(ctrlQ, true); // held: never confirms
        QVERIFY(m_keys->pressedFor.isEmpty());
        QCOMPARE(m_toasts, QStringList{QStringLiteral("Zum Bestätigen nochmals Strg+Q drücken")});
        Q_EMIT m_keys->pressed(ctrlQ, false);
        QCOMPARE(m_keys->pressedFor, QList<Shortcut>{ctrlQ});
        // In an excluded application the shortcut goes on at once.
        m_prefs->updateInputRules([this](InputRules& r) { r.excludedApps.insert(m_app); });
        Q_EMIT m_keys->pressed(ctrlQ, false);
        QCOMPARE(m_keys->pressedFor.size(), 2);
        QCOMPARE(m_toasts.size(), 1);
    }

    void smoothScrollingGlidesThroughTheVirtualDevice()
    {
        auto tap = std::make_unique<StandInTap>();
        StandInTap* device = tap.get();
        InputTools tools(*m_prefs, std::make_unique<FakeKeyIntercept>(), std::move(tap));
        tools.setFocusedAppForTesting([this] { return m_app; });
        m_prefs->set(Module::mouse, true);
        m_prefs->updateInputRules([](InputRules& r) { r.smoothScroll = true; });
        tools.update();
        QVERIFY(tools.tapRunning());
        // One detent of a high-resolution wheel: nothing leaves at once.
        const InputTap::Frame out = device->feed({{evRel, relWheel, 1}, {evRel, relWheelHiRes, 120}});
        QVERIFY(std::none_of(out.cbegin(), out.cend(), [](const InputTap::Raw& r) { return r.type == evRel; }));
        int hiRes = 0, steps = 0, frames = 0;
        const auto count = [&] {
            hiRes = steps = frames = 0;
            for (const InputTap::Frame& f : device->sent) {
                ++frames;
                for (const InputTap::Raw& r : f) {
                    hiRes += r.code == relWheelHiRes ? r.value : 0;
                    steps += r.code == relWheel ? r.value : 0;
                }
            }
            return hiRes;
        };
        QTRY_COMPARE_WITH_TIMEOUT(count(), 120, patience);
        QCOMPARE(steps, 1);
        QVERIFY(frames > 3);
        tools.stop();
        QVERIFY(!tools.tapRunning());
    }

    void withoutDevicesTheMousePageSaysWhatIsMissing()
    {
        QCOMPARE(m_tools->message(), InputTools::accessNotice());
        m_prefs->set(Module::mouse, true);
        InputToolsSettings pane(*m_prefs, Module::mouse, *m_tools);
        QVERIFY(pane.behaviour()->isEnabled());
        QVERIFY(!pane.deviceTweaks()->isEnabled());
        QVERIFY(pane.accelerationBox()->isEnabled());
        bool named = false;
        for (const QLabel* l : pane.findChildren<QLabel*>()) {
            if (l->text().startsWith(InputTools::accessNotice()) && l->text().contains(QStringLiteral("«input»")))
                named = !l->isHidden();
        }
        QVERIFY(named);
        QVERIFY(pane.message()->isHidden());
    }

    void pagesWriteTheirRules()
    {
        InputToolsSettings quitPane(*m_prefs, Module::quitProtection, *m_tools);
        QVERIFY(!quitPane.behaviour()->isEnabled());
        m_prefs->set(Module::quitProtection, true);
        QVERIFY(quitPane.behaviour()->isEnabled());
        quitPane.box(QStringLiteral("protectClose"))->click();
        QVERIFY(m_prefs->inputRules().protectClose);
        QVERIFY(!quitPane.box(QStringLiteral("plainPaste")));
        keepPanePicture(quitPane, "quit-pane.png");

        m_prefs->set(Module::finder, true);
        InputToolsSettings pastePane(*m_prefs, Module::finder, *m_tools);
        pastePane.box(QStringLiteral("plainPaste"))->click();
        QVERIFY(m_prefs->inputRules().plainPaste);
        keepPanePicture(pastePane, "paste-pane.png");

        // Exclusions: split at any white space, repeats and blank lines dropped.
        pastePane.exclusions()->setPlainText(QStringLiteral("Firefox  Gimp\n\nFirefox\n"));
        QCOMPARE(m_prefs->inputRules().excludedApps, (QSet<QString>{QStringLiteral("Firefox"), QStringLiteral("Gimp")}));
        pastePane.exclusions()->clear();
        QVERIFY(m_prefs->inputRules().excludedApps.isEmpty());

        // The speed stays within 0.1 to 5 and shows with one decimal.
        m_prefs->set(Module::mouse, true);
        InputToolsSettings mousePane(*m_prefs, Module::mouse, *m_tools);
        mousePane.speed()->setValue(1000);
        QCOMPARE(m_prefs->inputRules().scrollMultiplier, 5.0);
        QCOMPARE(mousePane.speedText()->text(), QStringLiteral("5.0×"));
        m_prefs->updateInputRules([](InputRules& r) { r.scrollMultiplier = 0.26; });
        QCOMPARE(mousePane.speedText()->text(), QStringLiteral("0.3×"));
        auto* picker = mousePane.findChild<QComboBox*>(QStringLiteral("tiltRight"));
        QCOMPARE(picker->count(), 6);
    }
};

QTEST_MAIN(TstInputTools)
#include "tst_input_tools.moc"
