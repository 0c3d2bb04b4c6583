#include "app/coordinator.h"
#include "app/wiring.h"
#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/agent/views/agent_request_card.h"
#include "app/island_wiring.h"
#include "features/island/island_controller.h"
#include "features/island/views/island_root_view.h"
#include "support/patience.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

/// The whole road of a permission request: the real hook command started as
/// the coding agent starts it, the running application's island showing the
/// request card, a click on "Erlauben", and the decision printed for the
/// agent. Runs under Xvfb with the application's own windows.
class TestAgentRoad final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void allowFromTheIsland();
    void allowThroughTheRootView();
    void allowOnTheRealPanel();
};

/// Starts the real hook command with a waiting permission request for a
/// dangerous shell command on its standard input.
static bool pipeRequest(QProcess& hook)
{
    QFile fixture(QStringLiteral(QUELLIX_TEST_DATA "/content/requests/bash_dangerous.json"));
    if (!fixture.open(QIODevice::ReadOnly))
        return false;
    hook.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--hook")});
    if (!hook.waitForStarted())
        return false;
    hook.write(fixture.readAll());
    hook.closeWriteChannel();
    return true;
}

static AgentRequestCard* visibleCard()
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* card = qobject_cast<AgentRequestCard*>(w); card && card->isVisible())
            return card;
    }
    return nullptr;
}

void TestAgentRoad::allowFromTheIsland()
{
    Prefs::shared().setOnboarded(true);
    Prefs::shared().set(Module::island, true);
    Prefs::shared().set(Module::agent, true);
    Wiring::install(Coordinator::shared());
    Coordinator::shared().start();
    QVERIFY(AgentStore::shared().serverRunning());

    QProcess hook;
    QVERIFY(pipeRequest(hook));

    QTRY_VERIFY_WITH_TIMEOUT(!AgentStore::shared().pending().isEmpty(), patience);
    const bool islandShown = QTest::qWaitFor([] { return visibleCard() != nullptr; }, patience);
    if (!islandShown) {
        hook.kill();
        hook.waitForFinished();
    }
    QVERIFY2(islandShown, "the island did not open for the waiting request");
    AgentRequestCard* card = visibleCard();
    QVERIFY(card->button(QStringLiteral("Erlauben")));
    QTest::mouseClick(card->button(QStringLiteral("Erlauben")), Qt::LeftButton);

    QVERIFY(hook.waitForFinished(10'000));
    QCOMPARE(hook.exitStatus(), QProcess::NormalExit);
    QCOMPARE(hook.exitCode(), 0);
    QCOMPARE(hook.readAllStandardOutput().trimmed(),
             QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"));
    Coordinator::shared().stopAll();
}

/// The same road with the island's root view put up by the test itself, so
/// the hook, socket, store, card and reply run for real before the
/// coordinator wires them.
void TestAgentRoad::allowThroughTheRootView()
{
    Coordinator::shared().stopAll();
    AgentStore& store = AgentStore::shared();
    store.start();
    QVERIFY(store.serverRunning());
    IslandModel model;
    model.setIsOpen(true);
    IslandRoot root(IslandWiring::parts(), IslandController::shared(), model, Prefs::shared());
    root.resize(720, 400);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root, patience));

    QProcess hook;
    QVERIFY(pipeRequest(hook));

    QTRY_VERIFY_WITH_TIMEOUT(visibleCard() != nullptr, patience);
    QTest::mouseClick(visibleCard()->button(QStringLiteral("Erlauben")), Qt::LeftButton);
    QVERIFY(hook.waitForFinished(10'000));
    QCOMPARE(hook.exitCode(), 0);
    QCOMPARE(hook.readAllStandardOutput().trimmed(),
             QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"));
    QTRY_VERIFY_WITH_TIMEOUT(visibleCard() == nullptr, patience);
    store.stop();
}

/// The island as the program wires it: the controller's panel hosts the
/// root view, a request opens the island sticky with the keyboard, and an
/// empty list releases it.
void TestAgentRoad::allowOnTheRealPanel()
{
    AgentStore& store = AgentStore::shared();
    store.start();
    QVERIFY(store.serverRunning());
    IslandController& island = IslandController::shared();
    island.setContent(IslandWiring::makeRoot());
    island.start();
    if (!island.panel())
        QSKIP("The island panel cannot be shown on this display");

    QProcess hook;
    QVERIFY(pipeRequest(hook));

    QTRY_VERIFY_WITH_TIMEOUT(visibleCard() != nullptr, patience);
    QVERIFY(IslandModel::shared().isOpen());
    QVERIFY(IslandModel::shared().sticky());
    QTest::mouseClick(visibleCard()->button(QStringLiteral("Erlauben")), Qt::LeftButton);
    QVERIFY(hook.waitForFinished(10'000));
    QCOMPARE(hook.exitCode(), 0);
    QCOMPARE(hook.readAllStandardOutput().trimmed(),
             QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"));
    QTRY_VERIFY_WITH_TIMEOUT(!IslandModel::shared().sticky(), patience);
    island.stop();
    store.stop();
}

QTEST_MAIN(TestAgentRoad)
#include "tst_agent_road.moc"
