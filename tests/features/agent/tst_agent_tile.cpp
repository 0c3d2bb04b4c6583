// The agent tile's faces over the shared agent store: the offer to connect,
// the hint before any session, and a session with its newest steps and the
// files queued for the next message.
#include "features/agent/agent_store.h"
#include "features/agent/rules/hook_protocol.h"
#include "features/agent/views/agent_tile.h"
#include "ui/island_pill_button.h"
#include "support/patience.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

HookEvent hookEvent(const QString& name, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("session_id"), QStringLiteral("tile-1"));
    fields.insert(QStringLiteral("cwd"), QStringLiteral("/home/anna/shop"));
    fields.insert(QStringLiteral("hook_event_name"), name);
    const auto e = HookEvent::decode(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    if (!e)
        qFatal("event does not decode: %s", qPrintable(name));
    return *e;
}

/// Sends one event to the store, as a hook that does not wait.
void send(const HookEvent& e)
{
    AgentStore::shared().receive(HookRequest{QStringLiteral("R"), false, e}, [](const HookReply&) { return true; });
}

HookEvent readFile(int i)
{
    const QJsonObject input{{QStringLiteral("file_path"), QStringLiteral("/home/anna/shop/file%1.ts").arg(i)}};
    return hookEvent(QStringLiteral("PostToolUse"), {{QStringLiteral("tool_name"), QStringLiteral("Read")},
                                                     {QStringLiteral("tool_input"), input},
                                                     {QStringLiteral("tool_response"), QJsonObject()}});
}

bool shown(QWidget& tile, const char* name)
{
    QWidget* w = tile.findChild<QWidget*>(QLatin1String(name));
    return w && w->isVisibleTo(&tile);
}

QStringList stepTexts(QWidget& tile)
{
    QStringList out;
    for (QWidget* step : tile.findChildren<QWidget*>(QStringLiteral("step")))
        if (step->isVisibleTo(&tile))
            for (QLabel* label : step->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    out << label->text();
    return out;
}

} // namespace

class TestAgentTile : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("APP_CLAUDE_SETTINGS", m_home.filePath(QStringLiteral("claude/settings.json")).toUtf8());
        qputenv("APP_DATA", m_home.filePath(QStringLiteral("data")).toUtf8());
    }

    void facesFollowTheStore()
    {
        AgentStore& store = AgentStore::shared();
        int panels = 0;
        AgentTile tile(store, [&] { ++panels; });
        tile.show();
        QVERIFY(!store.hooksInstalled());
        QVERIFY(shown(tile, "connect"));
        QVERIFY(!shown(tile, "project"));

        store.installHooks();
        QTRY_VERIFY_WITH_TIMEOUT(store.hooksInstalled(), patience);
        QVERIFY(!shown(tile, "connect"));
        QVERIFY(shown(tile, "hint"));
        QVERIFY(!shown(tile, "project"));

        // One step, no files: that step.
        send(hookEvent(QStringLiteral("UserPromptSubmit"), {{QStringLiteral("prompt"), QStringLiteral("Baue den Warenkorb")}}));
        QVERIFY(store.headline());
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("project"))->text(), QStringLiteral("shop"));
        QCOMPARE(store.headline()->steps.size(), 1);
        QCOMPARE(stepTexts(tile), QStringList{store.headline()->steps.last().label});
        QVERIFY(!shown(tile, "queuedFiles"));

        // More steps: the newest two, newest first.
        for (int i = 1; i <= 4; ++i)
            send(readFile(i));
        const QList<AgentStep> steps = store.headline()->steps;
        QVERIFY(steps.size() >= 3);
        QTRY_COMPARE_WITH_TIMEOUT(stepTexts(tile), (QStringList{steps.at(steps.size() - 1).label, steps.at(steps.size() - 2).label}), patience);

        // Two files queued: only the newest step and the files line.
        store.addFilesForClaude({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))});
        QTRY_COMPARE_WITH_TIMEOUT(stepTexts(tile), QStringList{steps.last().label}, patience);
        QVERIFY(shown(tile, "queuedFiles"));
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("queuedFiles"))->text(),
                 QStringLiteral("2 Dateien für die nächste Nachricht"));

        QTest::mouseClick(tile.findChild<QWidget*>(QStringLiteral("openPanel")), Qt::LeftButton);
        QCOMPARE(panels, 1);
    }

    void sessionsThatArriveShowWithoutOurHooks()
    {
        // Hooks set up elsewhere (a project's own settings) still send
        // sessions: the tile shows them, not the offer to connect.
        AgentStore& store = AgentStore::shared();
        store.removeHooks();
        QTRY_VERIFY_WITH_TIMEOUT(!store.hooksInstalled(), patience);
        QVERIFY(store.headline());
        AgentTile tile(store, [] {});
        tile.show();
        QVERIFY(!shown(tile, "connect"));
        QVERIFY(shown(tile, "project"));
    }
};

QTEST_MAIN(TestAgentTile)
#include "tst_agent_tile.moc"
