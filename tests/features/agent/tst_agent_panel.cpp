// The agent window's views on the real store, fed with recorded hook events.

#include "features/agent/agent_store.h"
#include "features/agent/views/agent_panel_view.h"
#include "features/agent/views/diff_view.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

HookEvent hookEvent(const char* name, const QString& session = {})
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/agent/events/") + QLatin1String(name) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing: %s", name);
    auto e = HookEvent::decode(file.readAll());
    if (!e)
        qFatal("fixture does not decode: %s", name);
    if (!session.isEmpty())
        e->sessionID = session;
    return *e;
}

void feed(const HookEvent& e)
{
    AgentStore::shared().receive(HookRequest{QStringLiteral("R"), false, e}, [](const HookReply&) { return true; });
}

/// The texts a user sees, once rebuilt rows have been shown (which the
/// event loop does).
QStringList shown(const QWidget& w, const QString& name)
{
    QCoreApplication::processEvents();
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>(name))
        if (l->isVisibleTo(&w))
            out << l->text();
    return out;
}

} // namespace

class TestAgentPanel final : public QObject {
    Q_OBJECT
private slots:
    void emptyStore()
    {
        AgentPanelView view(AgentStore::shared(), [](const QString&) {});
        view.show();
        QVERIFY(shown(view, "placeholderTitle").contains("Keine Claude-Code-Sitzung"));
        QVERIFY(shown(view, "placeholderTitle").contains("Wähle eine Sitzung"));
        QVERIFY(shown(view, "placeholderText").contains("Verbinde Quellix in den Einstellungen mit Claude Code."));
        view.setShowHistory(true);
        QVERIFY(shown(view, "placeholderTitle").contains("Noch kein Verlauf"));
        QVERIFY(!view.findChild<QPushButton*>("clearHistory")->isEnabled());
    }

    void sessionDetailAndDiff()
    {
        QStringList revealed;
        AgentPanelView view(AgentStore::shared(), [&](const QString& path) { revealed << path; });
        view.show();
        feed(hookEvent("user_prompt_submit"));
        feed(hookEvent("post_edit"));
        feed(hookEvent("post_bash"));
        QCOMPARE(view.findChild<QListWidget*>("sidebar")->count(), 1);
        QCOMPARE(shown(view, "project"), QStringList{"shop"});
        QCOMPARE(shown(view, "prompt"), QStringList{"Der Warenkorb-Test schlägt fehl, bitte reparieren"});
        QVERIFY(!shown(view, "terminal").isEmpty());
        QCOMPARE(shown(view, "fileName"), QStringList{"cart.ts"});
        auto* diff = view.findChild<DiffView*>();
        QVERIFY(diff->change());
        QCOMPARE(diff->change()->path, QString("/home/anna/shop/src/cart.ts"));
        bool removed = false, added = false;
        for (const QString& line : shown(view, "diffLine")) {
            removed = removed || line == QString(QChar(0x2212)) + " return total - discount - discount;";
            added = added || line == "+ return total - discount;";
        }
        QVERIFY(removed && added);
        QPushButton* file = view.findChild<QPushButton*>("file");
        file->actions().first()->trigger();
        QCOMPARE(revealed, QStringList{"/home/anna/shop/src/cart.ts"});

        // A chosen session that ends stays in the detail until it is removed.
        view.select(QStringLiteral("8d1c6a52-3f0e-4b8e-9d7a-1e2f3a4b5c6d"));
        feed(hookEvent("session_end"));
        QCOMPARE(view.findChild<QListWidget*>("sidebar")->count(), 0);
        QCOMPARE(shown(view, "fileName"), QStringList{"cart.ts"});
        view.findChild<QPushButton*>("clearEnded")->click();
        QVERIFY(!view.shownSession());
        QVERIFY(shown(view, "placeholderTitle").contains("Wähle eine Sitzung"));
    }
};

QTEST_MAIN(TestAgentPanel)
#include "tst_agent_panel.moc"
