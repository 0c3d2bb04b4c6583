// Every control a user can see does something: the island's root view and
// the welcome window as the product's own wiring builds them, walked
// through their pages, cards and steps, show no button without an action.

#include "app/coordinator.h"
#include "app/wiring.h"
#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/island/island_model.h"
#include "features/island/views/island_root_view.h"
#include "ui/control_action.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace {

/// Buttons a user can see now (the walk must meet real controls).
int visibleButtons(QWidget* root)
{
    QCoreApplication::processEvents();
    int n = 0;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        n += b->isVisibleTo(root) && ControlAction::hasAction(b);
    return n;
}

QStringList unbound(QWidget* root)
{
    QCoreApplication::processEvents();
    QStringList names;
    for (QAbstractButton* b : ControlAction::visibleWithoutAction(root)) {
        names << QStringLiteral("%1 \"%2\" (%3)")
                     .arg(QString::fromLatin1(b->metaObject()->className()), b->text().isEmpty() ? b->accessibleName() : b->text(),
                          b->objectName());
    }
    return names;
}

void ask(const char* tool, const JSONValue& input, const char* eventName = "PermissionRequest")
{
    HookRequest request;
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.wait = true;
    request.event.sessionID = QStringLiteral("controls");
    request.event.eventName = QString::fromLatin1(eventName);
    request.event.cwd = QStringLiteral("/home/anna/shop");
    request.event.toolName = QString::fromLatin1(tool);
    request.event.toolInput = input;
    request.event.permissionSuggestions = JSONValue::decode(R"([{"type":"addRules","rules":[{"toolName":"Bash"}]}])");
    AgentStore::shared().receive(request, [](const HookReply&) { return true; });
}

} // namespace

class TestProductControls final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Prefs& prefs = Prefs::shared();
        prefs.setOnboarded(true);
        ModuleSet all;
        for (Module m : Module::allCases())
            all.insert(m);
        prefs.setModules(all); // every page and zone this build has
        Wiring::install(Coordinator::shared());
    }

    void detectionFindsALooseButton()
    {
        // The check below is only worth something if it can fail.
        QWidget host;
        auto* loose = new QPushButton(QStringLiteral("Nichts"), &host);
        auto* bound = new QPushButton(QStringLiteral("Etwas"), &host);
        ControlAction::onClick(bound, [] {});
        auto* missing = new QPushButton(QStringLiteral("Fehlt"), &host);
        ControlAction::onClick(missing, {});
        host.resize(200, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(ControlAction::visibleWithoutAction(&host), QList<QAbstractButton*>{loose});
        QVERIFY(!missing->isVisible()); // an empty action hides its control
    }

    void islandShowsNoControlWithoutAction()
    {
        IslandModel& model = IslandModel::shared();
        std::unique_ptr<IslandRoot> root(Wiring::makeIslandRoot());
        root->resize(744, 520);
        model.setIsOpen(true);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        QVERIFY(root->findChild<QAbstractButton*>(QStringLiteral("settingsButton"))); // the gear is wired

        QVERIFY(model.available().size() >= 5);
        for (IslandModel::Page page : model.available()) {
            model.setPage(page);
            QVERIFY2(visibleButtons(root.get()) >= model.available().size(), qPrintable(QStringLiteral("%1 of %2").arg(visibleButtons(root.get())).arg(model.available().size()))); // the tabs at least
            QVERIFY2(unbound(root.get()).isEmpty(),
                     qPrintable(IslandModel::rawValue(page) + QStringLiteral(": ") + unbound(root.get()).join(", ")));
        }
        ask("Bash", JSONValue::object({{"command", JSONValue::string("npm test")}}));
        QCOMPARE(visibleButtons(root.get()), 4);
        QVERIFY2(unbound(root.get()).isEmpty(), qPrintable(unbound(root.get()).join(", ")));
        AgentStore::shared().answerInTerminal(AgentStore::shared().pending().constFirst());
        ask("AskUserQuestion",
            *JSONValue::decode(R"({"questions":[{"question":"Welche DB?","options":[{"label":"SQLite"},{"label":"JSON"}]}]})"),
            "PreToolUse");
        QVERIFY2(unbound(root.get()).isEmpty(), qPrintable(unbound(root.get()).join(", ")));
        AgentStore::shared().answerInTerminal(AgentStore::shared().pending().constFirst());

        model.setDragging(true);
        QVERIFY2(unbound(root.get()).isEmpty(), qPrintable(unbound(root.get()).join(", ")));
        model.setDragging(false);
        model.setIsOpen(false);
        QVERIFY2(unbound(root.get()).isEmpty(), qPrintable(unbound(root.get()).join(", ")));
    }

    void welcomeShowsNoControlWithoutAction()
    {
        Prefs& prefs = Prefs::shared();
        prefs.setOnboarded(false);
        prefs.setSetupSelection(ModuleSet{Module::island, Module::screenshots, Module::voice});
        std::unique_ptr<QWidget> welcome(Wiring::makeWelcome());
        welcome->show();
        QVERIFY(QTest::qWaitForWindowExposed(welcome.get()));
        for (int step = 0; step < 4; ++step) {
            prefs.setSetupStep(step);
            QVERIFY2(unbound(welcome.get()).isEmpty(),
                     qPrintable(QString::number(step) + QStringLiteral(": ") + unbound(welcome.get()).join(", ")));
        }
        prefs.setSetupStep(0);
        prefs.setOnboarded(true);
    }
};

QTEST_MAIN(TestProductControls)
#include "tst_product_controls.moc"
