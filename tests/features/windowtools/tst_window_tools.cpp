// The window tools on an in-memory desktop: their settings, the switcher's
// model, Alt + drag, edge snap, the pointer throttle and the task-bar click.

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/windowtools/rules/spaces_order_plan.h"
#include "features/windowtools/spaces_order_controller.h"
#include "kit/toast.h"
#include "features/windowtools/views/window_tool_list_view.h"
#include "features/windowtools/window_tool_collection.h"
#include "features/windowtools/window_tool_preferences.h"
#include "features/windowtools/window_tools.h"
#include "features/windowtools/window_tools_settings.h"
#include "platform/fake/desktop_entries_fake.h"
#include "platform/fake/window_system_fake.h"
#include "platform/fake/workspace_order_fake.h"
#include "platform/pointer_watch.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

class TstWindowTools final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<WindowToolPreferences> m_tools;
    std::unique_ptr<FakeWindowSystem> m_ws;
    std::unique_ptr<FakeDesktopEntries> m_entries;
    FakeWorkspaceOrder m_workspaces;
    std::unique_ptr<SpacesOrderController> m_spaces;
    std::unique_ptr<WindowTools> m_controller;
    qint64 m_now = 0;
    int m_suite = 0;

    Defaults& freshStore()
    {
        m_controller.reset();
        m_tools.reset();
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("tst.windowtools.%1").arg(++m_suite));
        m_store->removeAll();
        return *m_store;
    }
    WindowTools& fresh()
    {
        Defaults& store = freshStore();
        m_prefs = Prefs::makeForTesting(store);
        m_tools = std::make_unique<WindowToolPreferences>(store);
        m_ws = std::make_unique<FakeWindowSystem>();
        m_ws->screenList = {{QStringLiteral("a"), QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 760), true}};
        m_entries = std::make_unique<FakeDesktopEntries>();
        m_entries->add(QStringLiteral("Zeta"), QStringLiteral("Zeta"));
        m_entries->add(QStringLiteral("alpha"), QStringLiteral("alpha"));
        m_workspaces = FakeWorkspaceOrder();
        m_spaces = std::make_unique<SpacesOrderController>(m_workspaces, store, false);
        m_controller =
            std::make_unique<WindowTools>(*m_ws, *m_entries, *m_tools, *m_prefs, *m_spaces, nullptr, [this] { return m_now; });
        return *m_controller;
    }
    /// The snap is decided in a call queued at the release (its delay is
    /// 0 here); a call queued after it runs once that decision is made.
    bool pastTheRelease()
    {
        bool ran = false;
        QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&ran] { return ran; }, 10'000);
    }

private Q_SLOTS:
    void preferencesLoad_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("delay");
        QTest::newRow("absent") << QVariant() << 0.4;
        QTest::newRow("too long") << QVariant(5.0) << 2.0;
        QTest::newRow("too short") << QVariant(0.05) << 0.2;
        QTest::newRow("zero") << QVariant(0.0) << 0.4;
        QTest::newRow("negative") << QVariant(-1.0) << 0.4;
        QTest::newRow("not snapped to the step") << QVariant(1.25) << 1.25;
        QTest::newRow("text") << QVariant(QStringLiteral("1")) << 0.4;
    }
    void preferencesLoad()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, delay);
        Defaults& store = freshStore();
        if (stored.isValid())
            store.set(QStringLiteral("windowTools.hoverDelay"), stored);
        store.set(QStringLiteral("windowTools.dockClick"), QStringLiteral("Minimize"));
        WindowToolPreferences prefs(store);
        QCOMPARE(prefs.hoverDelay(), delay);
        QCOMPARE(prefs.dockClickAction(), WindowToolPreferences::DockClickAction::none);
        QVERIFY(!prefs.switcherEnabled() && !prefs.edgeSnapEnabled() && prefs.excludedApps().isEmpty());
    }

    void preferencesWriteEveryAssignment()
    {
        Defaults& store = freshStore();
        WindowToolPreferences prefs(store);
        int changes = 0;
        connect(&prefs, &WindowToolPreferences::changed, this, [&changes] { ++changes; });
        prefs.setEdgeSnapEnabled(true);
        store.remove(QStringLiteral("windowTools.edgeSnap"));
        prefs.setEdgeSnapEnabled(true);
        QCOMPARE(changes, 1);
        QVERIFY(store.boolValue(QStringLiteral("windowTools.edgeSnap")));
        prefs.setDockClickAction(WindowToolPreferences::DockClickAction::hide);
        QCOMPARE(store.string(QStringLiteral("windowTools.dockClick")), std::optional<QString>(QStringLiteral("hide")));
        prefs.setHoverDelay(3.0);
        QCOMPARE(WindowToolPreferences(store).hoverDelay(), 2.0);
    }

    void switcherListsSortsFiltersAndKeepsSelection()
    {
        WindowTools& tools = fresh();
        const quint32 a2 = m_ws->add(QStringLiteral("alpha"), QStringLiteral("b"), QRect(0, 0, 100, 100), 20);
        const quint32 z = m_ws->add(QStringLiteral("Zeta"), QStringLiteral("Zürich"), QRect(0, 0, 100, 100), 10);
        const quint32 a1 = m_ws->add(QStringLiteral("alpha"), QStringLiteral("a"), QRect(0, 0, 100, 100), 20);
        m_ws->find(m_ws->add(QStringLiteral("alpha"), QStringLiteral("tip"), QRect(0, 0, 9, 9), 20))->skipTaskbar = true;
        m_ws->add(QStringLiteral("Own"), QStringLiteral("Quellix"), QRect(0, 0, 9, 9), QCoreApplication::applicationPid());
        // Windows of every workspace are listed.
        m_ws->find(z)->workspace = 3;
        WindowToolCollection& c = tools.switcher();
        c.reload();
        QList<quint32> order;
        for (const WindowToolItem& item : c.items())
            order << *item.window;
        QCOMPARE(order, (QList<quint32>{z, a1, a2})); // upper case first
        QCOMPARE(c.selection(), std::optional<QString>(QStringLiteral("10:%1").arg(z)));
        c.setSelection(QStringLiteral("20:%1").arg(a2));
        c.reload();
        QCOMPARE(c.selection(), std::optional<QString>(QStringLiteral("20:%1").arg(a2)));
        // A search that hides the selection keeps it; the first visible is selected.
        c.setQuery(QStringLiteral("zurich"));
        QCOMPARE(c.visible().size(), 1);
        QCOMPARE(c.selected()->window, std::optional<quint32>(z));
        QCOMPARE(c.selection(), std::optional<QString>(QStringLiteral("20:%1").arg(a2)));
        m_tools->setExcludedApps(QStringLiteral("zeta.desktop"));
        c.setQuery(QString());
        c.reload();
        QCOMPARE(c.items().size(), 2);
        c.reload(99);
        QVERIFY(c.items().isEmpty());
        QCOMPARE(c.selection(), std::nullopt);
    }

    void windowCommandsRememberTheFrame()
    {
        WindowTools& tools = fresh();
        m_ws->add(QStringLiteral("alpha"), QStringLiteral("a"), QRect(100, 100, 300, 200), 20);
        WindowToolCollection& c = tools.switcher();
        c.reload();
        const WindowToolItem item = c.items().first();
        c.restore(item);
        QVERIFY(m_ws->moves.isEmpty());
        c.snap(item, LinaraMath::Snap::left);
        QCOMPARE(m_ws->moves.last().second, QRect(8, 8, 488, 744));
        c.restore(item);
        QCOMPARE(m_ws->moves.last().second, QRect(100, 100, 300, 200));
        c.restore(item);
        QCOMPARE(m_ws->moves.last().second, QRect(100, 100, 300, 200));
        c.moveToNextDisplay(item); // one screen: nothing
        QCOMPARE(m_ws->moves.size(), 3);
    }

    void previewOfTheSelectedWindow()
    {
        WindowTools& tools = fresh();
        m_tools->setPreviewImagesEnabled(true);
        const quint32 a = m_ws->add(QStringLiteral("alpha"), QStringLiteral("a"), QRect(0, 0, 1280, 800), 20);
        m_ws->add(QStringLiteral("alpha"), QStringLiteral("b"), QRect(0, 0, 100, 100), 20);
        WindowToolCollection& c = tools.switcher();
        c.reload();
        QTRY_VERIFY_WITH_TIMEOUT(!c.preview().isNull(), patience);
        QCOMPARE(c.preview().size(), QSize(640, 400));
        m_ws->find(a)->minimized = true;
        c.loadPreview();
        QTRY_COMPARE_WITH_TIMEOUT(c.previewMessage(), std::optional<QString>(QStringLiteral("Dieses Fenster ist nicht sichtbar oder minimiert.")), patience);
        // A change of selection before the picture arrives drops it.
        m_ws->find(a)->minimized = false;
        c.loadPreview();
        c.setSelection(c.items().at(1).id());
        c.loadPreview();
        QTRY_VERIFY_WITH_TIMEOUT(!c.preview().isNull(), patience);
        QCOMPARE(c.preview().size(), QSize(400, 400));
    }

    // Window pictures cost every window an off-screen pixmap: kept while the
    // tools are on and show them, not a moment longer.
    void windowPicturesAreKeptWhileShown()
    {
        WindowTools& tools = fresh();
        tools.start();
        QVERIFY(!m_ws->keepingPictures());
        m_tools->setPreviewImagesEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_ws->keepingPictures(), patience);
        m_tools->setPreviewImagesEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_ws->keepingPictures(), patience);
        m_tools->setPreviewImagesEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_ws->keepingPictures(), patience);
        tools.stop();
        QVERIFY(!m_ws->keepingPictures());
        QCOMPARE(m_ws->redirects, (QList<bool>{true, false, true, false}));
    }

    void altDragMovesByThePointerAndSnaps()
    {
        WindowTools& tools = fresh();
        m_tools->setModifierDragEnabled(true);
        m_tools->setEdgeSnapEnabled(true);
        tools.start();
        QVERIFY(m_ws->grabbing);
        const quint32 w = m_ws->add(QStringLiteral("alpha"), QStringLiteral("a"), QRect(100, 100, 300, 200), 20);
        QVERIFY(m_ws->pressWithAlt(QPoint(150, 150)));
        Q_EMIT m_ws->grabMoved(QPoint(170, 190));
        QTRY_COMPARE_WITH_TIMEOUT(m_ws->find(w)->frame, QRect(120, 140, 300, 200), patience);
        Q_EMIT m_ws->grabReleased(QPoint(500, 10));
        QCOMPARE(m_ws->find(w)->frame, QRect(8, 8, 984, 744));
        // Pressing on nothing, or on an excluded application, lets the press through.
        QVERIFY(!m_ws->pressWithAlt(QPoint(990, 790)));
        m_tools->setExcludedApps(QStringLiteral("alpha.desktop"));
        QVERIFY(!m_ws->pressWithAlt(QPoint(150, 150)));
        m_tools->setModifierDragEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_ws->grabbing, patience);
        tools.stop();
    }

    void edgeSnapAfterAnOrdinaryDrag()
    {
        WindowTools& tools = fresh();
        m_tools->setEdgeSnapEnabled(true);
        tools.snapDelayMs = 0;
        tools.start();
        const quint32 w = m_ws->add(QStringLiteral("alpha"), QStringLiteral("a"), QRect(100, 100, 300, 200), 20);
        tools.leftPressed(QPoint(150, 110));
        m_ws->find(w)->frame.translate(4, 4); // moved by 8: no snap
        tools.leftReleased(QPoint(2, 400));
        QVERIFY2(pastTheRelease(), "a call queued after the release never ran");
        QCOMPARE(m_ws->find(w)->frame, QRect(104, 104, 300, 200));
        tools.leftPressed(QPoint(150, 110));
        m_ws->find(w)->frame.translate(5, 4);
        tools.leftReleased(QPoint(2, 400));
        QTRY_COMPARE_WITH_TIMEOUT(m_ws->find(w)->frame, QRect(8, 8, 488, 744), patience);
        tools.leftPressed(QPoint(150, 110));
        m_ws->find(w)->frame.translate(50, 0);
        tools.leftReleased(QPoint(500, 799)); // bottom edge: never
        QVERIFY2(pastTheRelease(), "a call queued after the release never ran");
        QCOMPARE(m_ws->find(w)->frame.x(), 58);
    }

    void pointerMovesAreThrottledAndTheTaskbarClickCycles()
    {
        WindowTools& tools = fresh();
        m_tools->setFocusFollowsMouse(true);
        m_tools->setHoverDelay(0.2);
        m_tools->setDockClickAction(WindowToolPreferences::DockClickAction::cycle);
        tools.start();
        const quint32 a = m_ws->add(QStringLiteral("alpha"), QStringLiteral("a"), QRect(0, 0, 400, 400), 20);
        const quint32 b = m_ws->add(QStringLiteral("alpha"), QStringLiteral("b"), QRect(500, 0, 400, 400), 20);
        m_now = 1000;
        tools.pointerMoved(QPoint(100, 100));
        m_now = 1050; // 0.05 s later: ignored
        tools.pointerMoved(QPoint(600, 100));
        // One hover timer: had the second move counted, it would have
        // replaced the first's and b would be activated instead.
        QTRY_COMPARE_WITH_TIMEOUT(m_ws->activations, QList<quint32>{a}, 10'000);
        // The task-bar button of the active application: clicks go 0, 1, 0.
        m_ws->find(a)->iconGeometry = QRect(0, 760, 100, 40);
        m_ws->active = a;
        for (int i = 0; i < 3; ++i) {
            tools.leftPressed(QPoint(50, 780));
            tools.leftReleased(QPoint(50, 780));
        }
        QCOMPARE(m_ws->activations.mid(1), (QList<quint32>{a, b, a}));
        QVERIFY(tools.taskbarFound());
        QCOMPARE(tools.dockApplication(QPoint(50, 780)), std::optional<qint64>(20));
    }

    void switcherViewOpensWithReturn()
    {
        WindowTools& tools = fresh();
        const quint32 w = m_ws->add(QStringLiteral("alpha"), QStringLiteral("Bericht"), QRect(0, 0, 100, 100), 20);
        m_ws->add(QStringLiteral("Zeta"), QStringLiteral("Notizen"), QRect(0, 0, 100, 100), 10);
        bool dismissed = false;
        WindowToolListView view(tools.switcher(), *m_tools, false, [&dismissed] { dismissed = true; });
        tools.switcher().reload();
        QCOMPARE(view.list()->count(), 2);
        QTest::keyClicks(view.search(), QStringLiteral("beri"));
        QCOMPARE(view.list()->count(), 1);
        QTest::keyClick(view.search(), Qt::Key_Return);
        QCOMPARE(m_ws->activations, QList<quint32>{w});
        QVERIFY(dismissed);
        QTest::keyClicks(view.search(), QStringLiteral("xyz"));
        QCOMPARE(view.list()->count(), 0);
        QVERIFY(!view.openButton()->isVisibleTo(&view));
        QVERIFY(!view.trigger(QStringLiteral("20:1"), QStringLiteral("Öffnen")));
    }

    void fixedWorkspaceOrder_data()
    {
        QTest::addColumn<std::optional<bool>>("before");
        QTest::addColumn<std::optional<bool>>("meanwhile");
        QTest::addColumn<std::optional<bool>>("after");
        const std::optional<bool> none;
        QTest::newRow("no value of its own: the default again") << none << std::optional(false) << none;
        QTest::newRow("rearranging on: on again") << std::optional(true) << std::optional(false) << std::optional(true);
        QTest::newRow("already fixed: stays fixed") << std::optional(false) << std::optional(false) << std::optional(false);
        QTest::newRow("the user's change since stays") << none << std::optional(true) << std::optional(true);
        QTest::newRow("the user's reset since stays") << std::optional(true) << none << none;
    }
    void fixedWorkspaceOrder()
    {
        QFETCH(std::optional<bool>, before);
        QFETCH(std::optional<bool>, meanwhile);
        QFETCH(std::optional<bool>, after);
        WindowTools& tools = fresh();
        m_workspaces.value = before;
        m_tools->setFixedSpaces(true);
        tools.start();
        QCOMPARE(m_workspaces.value, std::optional(false));
        QVERIFY(m_store->boolValue(QString::fromLatin1(SpacesOrderController::backupKey)));
        // Applied again after a change by hand: the first value stays kept.
        m_workspaces.value = true;
        tools.configure();
        QCOMPARE(m_workspaces.value, std::optional(false));
        m_workspaces.value = meanwhile;
        // The tools going off hand the setting back although the order is still chosen.
        tools.stop();
        QCOMPARE(m_workspaces.value, after);
        for (const char* key : {SpacesOrderController::backupKey, SpacesOrderController::hadValueKey,
                                SpacesOrderController::valueKey})
            QVERIFY(!m_store->contains(QString::fromLatin1(key)));
        const int writes = m_workspaces.writes;
        m_spaces->restore();
        QCOMPARE(m_workspaces.writes, writes);
    }

    void fixedWorkspaceOrderLeavesOthersAlone()
    {
        // A test data folder: nothing of the desktop is touched.
        FakeWorkspaceOrder desktop;
        desktop.value = true;
        SpacesOrderController overridden(desktop, freshStore(), true);
        overridden.setEnabled(true);
        overridden.restore();
        QCOMPARE(desktop.writes, 0);
        QVERIFY(!m_store->contains(QString::fromLatin1(SpacesOrderController::backupKey)));
        // A desktop that keeps its order itself: nothing to take over, and the
        // pane says so in place of the switch.
        WindowTools& tools = fresh();
        m_workspaces.present = false;
        m_tools->setFixedSpaces(true);
        tools.start();
        QCOMPARE(m_workspaces.writes, 0);
        WindowToolsSettings pane(*m_prefs, *m_tools, tools);
        QVERIFY(pane.fixedSpacesToggle()->isHidden());
        QVERIFY(!pane.spacesNotice()->isHidden());
        QCOMPARE(pane.spacesNotice()->text(), SpacesOrderController::keepsItselfText());
    }

    void paneBindsSettings()
    {
        WindowTools& tools = fresh();
        m_prefs->setModules({Module::windowTools});
        WindowToolsSettings pane(*m_prefs, *m_tools, tools);
        QVERIFY(!pane.openSwitcherButton()->isEnabled());
        pane.switcherToggle()->click();
        QVERIFY(m_tools->switcherEnabled());
        QVERIFY(!pane.openSwitcherButton()->isEnabled()); // the tools do not run
        tools.start();
        QVERIFY(pane.openSwitcherButton()->isEnabled());
        QCOMPARE(pane.dockClick()->currentText(), QStringLiteral("Unverändert"));
        pane.delaySlider()->setValue(20);
        QCOMPARE(m_tools->hoverDelay(), 2.0);
        QCOMPARE(pane.delayLabel()->text(), QStringLiteral("2.0 Sekunden"));
        pane.delaySlider()->setValue(2);
        QCOMPARE(m_tools->hoverDelay(), 0.2);
        QVERIFY(!pane.taskbarNote()->isHidden());
        QVERIFY(pane.spacesNotice()->isHidden());
        pane.fixedSpacesToggle()->click();
        QVERIFY(m_tools->fixedSpaces());
        QTRY_COMPARE_WITH_TIMEOUT(m_workspaces.value, std::optional(false), patience);
        tools.stop();
        // Asked from the tray or a shortcut while it is off, the switcher
        // says where it is switched on, also where the pane is not in sight.
        QList<Toast> toasts;
        Toasts::setPresenter([&toasts](const Toast& toast, double) { toasts << toast; });
        tools.openSwitcher();
        Toasts::setPresenter({});
        // The toast sends the user to this page; the page itself says what
        // to switch on here, not to go where the user already is.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().text, WindowTools::switcherOffText());
        QCOMPARE(pane.messageLabel()->text(),
                 QStringLiteral("Die Fensterwerkzeuge laufen nicht: unter Einstellungen › Funktionen einschalten."));
        m_tools->setSwitcherEnabled(false);
        QCOMPARE(pane.messageLabel()->text(), QStringLiteral("Der App- und Fensterwechsler ist ausgeschaltet: oben einschalten."));
        m_tools->setSwitcherEnabled(true);
        // Once the tools run with the switcher on, the sentence does not
        // stay behind as a stray line of the pane.
        tools.start();
        QVERIFY(m_tools->switcherEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(tools.messageText() != WindowTools::switcherOffText(), patience);
        QVERIFY(pane.messageLabel()->isHidden() || pane.messageLabel()->text() != WindowTools::switcherOffText());
        const QString dir = qEnvironmentVariable("QUELLIX_WINDOWTOOLS_SHOTS");
        if (!dir.isEmpty()) {
            pane.resize(620, pane.sizeHint().height());
            pane.grab().save(QDir(dir).filePath(QStringLiteral("window_tools_pane.png")));
        }
    }
};

QTEST_MAIN(TstWindowTools)
#include "tst_window_tools.moc"
