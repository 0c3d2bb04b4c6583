#include "core/defaults.h"
#include "core/hot_keys.h"
#include "platform/fake/hot_key_grabber_fake.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestHotKeys final : public QObject {
    Q_OBJECT

private:
    static constexpr quint32 cocmd = 6400;

    Defaults& freshStore()
    {
        m_store = std::make_unique<Defaults>(QStringLiteral("hotkeys-test-%1").arg(++m_suite));
        m_store->removeAll();
        return *m_store;
    }
    std::unique_ptr<Defaults> m_store;
    int m_suite = 0;

private Q_SLOTS:
    void defaultsWithoutStoredTable()
    {
        HotKeys keys(freshStore());
        QCOMPARE(keys.shortcuts().size(), 23);
        QCOMPARE(keys.shortcut(HotKeyAction::toggleIsland), (Shortcut{34, 6400}));
        QCOMPARE(keys.shortcut(HotKeyAction::appGrid), (Shortcut{21, 2304}));
        QCOMPARE(keys.shortcut(HotKeyAction::captureArea), (Shortcut{23, 2816}));
        QCOMPARE(HotKeyActions::allCases().size(), 23);
        QCOMPARE(HotKeyActions::rawValue(HotKeyActions::allCases().at(22)), QStringLiteral("toolPalette"));
        QCOMPARE(HotKeyActions::title(HotKeyAction::rowNext), QStringLiteral("Linara: nächstes Fenster"));
    }

    void display_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("island") << 34u << 6400u << QStringLiteral("Strg+Alt+Super+I");
        QTest::newRow("area") << 23u << 2816u << QStringLiteral("Alt+Umschalt+Super+5");
        QTest::newRow("switcher") << 48u << 6400u << QStringLiteral("Strg+Alt+Super+Tab");
        QTest::newRow("space") << 49u << 256u << QStringLiteral("Super+Leertaste");
        QTest::newRow("escape") << 53u << 4096u << QStringLiteral("Strg+Esc");
        QTest::newRow("all modifiers in order") << 126u << 7936u << QStringLiteral("Strg+Alt+Umschalt+Super+↑");
        QTest::newRow("unnamed key") << 7u << 256u << QStringLiteral("Super+?");
        QTest::newRow("code beyond 16 bits") << 70000u << 256u << QStringLiteral("Super+?");
    }
    void display()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, expected);
        FakeHotKeyGrabber grabber;
        grabber.labels = {{34, QStringLiteral("i")}, {23, QStringLiteral("5")}, {0, QStringLiteral("a")}};
        HotKeys keys(freshStore());
        keys.setRegistrar(&grabber);
        QCOMPARE((Shortcut{keyCode, modifiers}).display(), expected);
        keys.setRegistrar(nullptr);
    }

    void fromKey_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("none") << int(Qt::NoModifier) << 0u;
        QTest::newRow("shift alone") << int(Qt::ShiftModifier) << 0u;
        QTest::newRow("control") << int(Qt::ControlModifier) << 4096u;
        QTest::newRow("super and shift") << int(Qt::MetaModifier | Qt::ShiftModifier) << 768u;
        QTest::newRow("keypad flag ignored") << int(Qt::AltModifier | Qt::KeypadModifier) << 2048u;
    }
    void fromKey()
    {
        QFETCH(int, modifiers);
        QFETCH(quint32, expected);
        const auto shortcut = Shortcut::fromKey(9, Qt::KeyboardModifiers(modifiers));
        if (expected == 0) {
            QVERIFY(!shortcut);
            return;
        }
        QVERIFY(shortcut);
        QCOMPARE(*shortcut, (Shortcut{9, expected}));
    }

    void changeTakesCombinationFromOtherAction()
    {
        HotKeys keys(freshStore());
        const Shortcut grid = *keys.shortcut(HotKeyAction::grid);
        keys.change(HotKeyAction::stack, grid);
        QCOMPARE(keys.shortcut(HotKeyAction::stack), grid);
        QVERIFY(!keys.shortcut(HotKeyAction::grid));
        // Giving an action its own combination again keeps it.
        keys.change(HotKeyAction::stack, grid);
        QCOMPARE(keys.shortcut(HotKeyAction::stack), grid);
        keys.reset();
        QCOMPARE(keys.shortcut(HotKeyAction::grid), HotKeyActions::defaultShortcut(HotKeyAction::grid));
        QCOMPARE(keys.shortcut(HotKeyAction::stack), HotKeyActions::defaultShortcut(HotKeyAction::stack));
    }

    void persistsUnderHotkeys()
    {
        Defaults& store = freshStore();
        {
            HotKeys keys(store);
            keys.change(HotKeyAction::stack, *keys.shortcut(HotKeyAction::grid));
        }
        const auto data = store.data(QStringLiteral("hotkeys"));
        QVERIFY(data);
        const QJsonObject object = QJsonDocument::fromJson(*data).object();
        QCOMPARE(object.value(QStringLiteral("stack")).toObject().value(QStringLiteral("keyCode")).toInt(), 5);
        QCOMPARE(object.value(QStringLiteral("stack")).toObject().value(QStringLiteral("modifiers")).toInt(), 6400);
        QVERIFY(!object.contains(QStringLiteral("grid")));
        QCOMPARE(object.size(), 22);

        HotKeys again(store);
        QCOMPARE(again.shortcut(HotKeyAction::stack), (Shortcut{5, cocmd}));
        // Reading fills a missing action with its default.
        QCOMPARE(again.shortcut(HotKeyAction::grid), HotKeyActions::defaultShortcut(HotKeyAction::grid));
    }

    void storedTable_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<quint32>("islandKey");
        QTest::newRow("one member") << QByteArray(R"({"toggleIsland":{"keyCode":0,"modifiers":256}})") << 0u;
        QTest::newRow("unknown name ignored")
            << QByteArray(R"({"toggleIsland":{"keyCode":1,"modifiers":256},"gone":{"keyCode":2,"modifiers":256}})") << 1u;
        QTest::newRow("malformed member") << QByteArray(R"({"toggleIsland":{"keyCode":1,"modifiers":256},"grid":{"keyCode":"x"}})")
                                          << 34u;
        QTest::newRow("negative code") << QByteArray(R"({"toggleIsland":{"keyCode":-1,"modifiers":256}})") << 34u;
        QTest::newRow("not json") << QByteArray("{{") << 34u;
        QTest::newRow("array") << QByteArray("[]") << 34u;
    }
    void storedTable()
    {
        QFETCH(QByteArray, stored);
        QFETCH(quint32, islandKey);
        Defaults& store = freshStore();
        store.set(QStringLiteral("hotkeys"), stored);
        HotKeys keys(store);
        QCOMPARE(keys.shortcut(HotKeyAction::toggleIsland)->keyCode, islandKey);
        QCOMPARE(keys.shortcuts().size(), 23);
    }

    void refreshRegistersEnabledAndListsRefused()
    {
        FakeHotKeyGrabber grabber;
        HotKeys keys(freshStore());
        keys.setRegistrar(&grabber);
        QSet<HotKeyAction> on{HotKeyAction::toggleIsland, HotKeyAction::captureScreen, HotKeyAction::captureArea};
        keys.setEnabledRule([&](HotKeyAction a) { return on.contains(a); });
        grabber.taken.insert(*keys.shortcut(HotKeyAction::captureArea));
        keys.refresh();
        QCOMPARE(grabber.grabbed().size(), 2);
        QCOMPARE(keys.unavailable(), QSet<HotKeyAction>{HotKeyAction::captureArea});

        // Switching the owner off unregisters it, and a disabled action is never refused.
        on = {HotKeyAction::toggleIsland};
        keys.refresh();
        QCOMPARE(grabber.grabbed().keys(), QList<quint32>{0});
        QVERIFY(keys.unavailable().isEmpty());

        // An action that lost its combination is not registered.
        on = {HotKeyAction::grid, HotKeyAction::stack};
        keys.change(HotKeyAction::stack, *keys.shortcut(HotKeyAction::grid));
        QCOMPARE(grabber.grabbed().keys(), QList<quint32>{quint32(HotKeyAction::stack)});
        keys.setRegistrar(nullptr);
    }

    void withoutWayToGrabEverythingIsUnavailable()
    {
        FakeHotKeyGrabber grabber(QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung."));
        HotKeys keys(freshStore());
        keys.setRegistrar(&grabber);
        keys.setEnabledRule([](HotKeyAction a) { return a == HotKeyAction::toggleIsland || a == HotKeyAction::grid; });
        keys.refresh();
        QCOMPARE(keys.unavailable(), (QSet<HotKeyAction>{HotKeyAction::toggleIsland, HotKeyAction::grid}));
        QCOMPARE(keys.notice(), QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung."));
        keys.setRegistrar(nullptr);
    }

    void pressRunsHandler()
    {
        FakeHotKeyGrabber grabber;
        HotKeys keys(freshStore());
        keys.setRegistrar(&grabber);
        keys.setEnabledRule([](HotKeyAction) { return true; });
        QList<HotKeyAction> ran;
        for (HotKeyAction a : HotKeyActions::allCases())
            keys.handlers.insert(a, [&ran, a] { ran << a; });
        keys.refresh();
        QVERIFY(grabber.press(*keys.shortcut(HotKeyAction::otherDisplay)));
        QCOMPARE(ran, QList<HotKeyAction>{HotKeyAction::otherDisplay});

        keys.paused = true;
        QVERIFY(grabber.press(*keys.shortcut(HotKeyAction::grid)));
        keys.paused = false;
        keys.fire(23);
        keys.fire(-1);
        QCOMPARE(ran.size(), 1);
        keys.handlers.remove(HotKeyAction::grid);
        keys.fire(int(HotKeyAction::grid));
        QCOMPARE(ran.size(), 1);
        keys.setRegistrar(nullptr);
    }

    void enabledRule_data()
    {
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<bool>("clipboardTile");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("enabled");
        const QStringList all{QStringLiteral("island"), QStringLiteral("linara"), QStringLiteral("clipboard"),
                              QStringLiteral("screenshots"), QStringLiteral("appGrid"), QStringLiteral("windowTools"),
                              QStringLiteral("quickTools")};
        QTest::newRow("before onboarding nothing") << false << all << true << int(HotKeyAction::toggleIsland) << false;
        QTest::newRow("before onboarding no clipboard") << false << all << true << int(HotKeyAction::clipboard) << false;
        QTest::newRow("owner on") << true << QStringList{QStringLiteral("linara")} << false << int(HotKeyAction::snapFull) << true;
        QTest::newRow("owner off") << true << QStringList{QStringLiteral("island")} << false << int(HotKeyAction::snapFull) << false;
        QTest::newRow("shelf belongs to island") << true << QStringList{QStringLiteral("island")} << false
                                                 << int(HotKeyAction::shelfPalette) << true;
        QTest::newRow("clipboard module alone") << true << QStringList{QStringLiteral("clipboard")} << false
                                                << int(HotKeyAction::clipboard) << true;
        QTest::newRow("island without tile") << true << QStringList{QStringLiteral("island")} << false
                                             << int(HotKeyAction::clipboard) << false;
        QTest::newRow("island with tile") << true << QStringList{QStringLiteral("island")} << true
                                          << int(HotKeyAction::clipboard) << true;
        QTest::newRow("tile without island") << true << QStringList{} << true << int(HotKeyAction::clipboard) << false;
    }
    void enabledRule()
    {
        QFETCH(bool, onboarded);
        QFETCH(QStringList, modules);
        QFETCH(bool, clipboardTile);
        QFETCH(int, action);
        QFETCH(bool, enabled);
        QCOMPARE(HotKeyActions::isEnabled(HotKeyAction(action), onboarded, QSet<QString>(modules.begin(), modules.end()),
                                          clipboardTile),
                 enabled);
    }

    void keyTableRoundTrips()
    {
        for (quint32 code : {0u, 9u, 34u, 36u, 48u, 123u, 124u, 125u, 126u}) {
            const auto native = HotKeyGrabber::nativeKeyCode(code);
            QVERIFY2(native, qPrintable(QString::number(code)));
            QCOMPARE(HotKeyGrabber::keyCodeForNative(*native), code);
        }
        QCOMPARE(HotKeyGrabber::nativeKeyCode(34), 31u); // the I key on an evdev keymap
        QVERIFY(!HotKeyGrabber::nativeKeyCode(52));
        QVERIFY(!HotKeyGrabber::keyCodeForNative(3));
    }
};

QTEST_GUILESS_MAIN(TestHotKeys)
#include "tst_hot_keys.moc"
