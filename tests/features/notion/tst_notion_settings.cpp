// The settings pane "Notion" over a real service talking to the local fake
// server: the two states, the secret field, the pickers, the pull on demand
// and its messages, and the mapping line.

#include "core/defaults.h"
#include "features/notion/notion_settings.h"
#include "features/notion/service/fake_notion.h"
#include "features/notion/service/notion_service.h"
#include "platform/fake/fake_keychain.h"
#include "support/patience.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using NotionKit::Mapping;

class TestNotionSettings final : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeNotion> m_fake;
    std::unique_ptr<FakeKeychain> m_keychain;
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<NotionService> m_notion;
    std::unique_ptr<NotionSettings> m_pane;

    void keep(const char* name)
    {
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!folder.isEmpty())
            m_pane->grab().save(QDir(folder).filePath(QLatin1String(name)));
    }
    void connectWith(const QString& secret)
    {
        m_pane->secretField()->setText(secret);
        QVERIFY(m_pane->connectButton()->isEnabled());
        QTest::mouseClick(m_pane->connectButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_notion->busy() && m_pane->secretField()->text().isEmpty(), patience);
    }
    QStringList entries(NotionService::Kind kind) const
    {
        QStringList list;
        for (int i = 0; i < m_pane->picker(kind)->count(); ++i)
            list << m_pane->picker(kind)->itemText(i);
        return list;
    }

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeNotion>();
        QVERIFY(m_fake->listen());
        m_keychain = std::make_unique<FakeKeychain>();
        m_store = std::make_unique<Defaults>(QStringLiteral("notion-pane-%1").arg(QTest::currentTestFunction()));
        m_store->removeAll();
        m_notion = std::make_unique<NotionService>(QStringLiteral("default"), *m_keychain, *m_store);
        m_notion->setOrigin(m_fake->origin());
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->ready(), patience);
        m_pane = std::make_unique<NotionSettings>(*m_notion);
        m_pane->resize(560, 640);
        m_pane->show();
    }
    void cleanup()
    {
        m_pane.reset();
        m_notion.reset();
        m_fake.reset();
    }

    void connectingSwitchesTheSections()
    {
        QVERIFY(m_pane->connectSection()->isVisible() && !m_pane->connectionSection()->isVisible());
        m_pane->secretField()->setText("  \t ");
        QVERIFY(!m_pane->connectButton()->isEnabled());
        QCOMPARE(m_pane->secretField()->echoMode(), QLineEdit::Password);
        keep("notion-pane-before.png");

        m_fake->setAnswer("GET users/me", {401, "{}"});
        connectWith("ntn_falsch");
        QVERIFY(m_pane->connectSection()->isVisible());
        QCOMPARE(m_pane->messageLabel()->text(), QString("Der Notion-Schlüssel ist ungültig."));

        m_fake->setAnswer("GET users/me", {200, R"({"bot":{"workspace_name":"Tarnwick Test"}})"});
        connectWith(" ntn_richtig ");
        QVERIFY(!m_pane->connectSection()->isVisible() && m_pane->connectionSection()->isVisible());
        QCOMPARE(m_pane->statusLabel()->text(), QString("Verbunden mit «Tarnwick Test»"));
        QTRY_COMPARE_WITH_TIMEOUT(entries(NotionService::Kind::tasks), (QStringList{"Nicht speichern", "Aufgaben", "Termine"}), patience);
        QVERIFY(!m_pane->pullSection()->isVisible());
        keep("notion-pane-after.png");

        QTest::mouseClick(m_pane->disconnectButton(), Qt::LeftButton);
        QVERIFY(m_pane->connectSection()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_pane->messageLabel()->text(), QString("Getrennt. Der Schlüssel wurde aus dem Schlüsselbund entfernt."), patience);
    }

    void pickersAndPull()
    {
        connectWith("ntn_richtig");
        QComboBox* tasks = m_pane->picker(NotionService::Kind::tasks);
        QTRY_COMPARE_WITH_TIMEOUT(tasks->count(), 3, patience);
        QVERIFY(m_pane->lastPullLabel()->text().isEmpty() || !m_pane->pullSection()->isVisible());
        tasks->setCurrentIndex(1);
        Q_EMIT tasks->activated(1);
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->syncTasks(), patience);
        QVERIFY(m_pane->pullSection()->isVisible());
        QCOMPARE(tasks->currentText(), QString("Aufgaben"));
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->lastPull(), patience);
        QVERIFY(m_pane->lastPullLabel()->text().contains(':'));

        // Without an answer the pull changed nothing and says so, not "Alles aktuell.".
        m_fake->setAnswer("POST databases/tasks-db/query", {429, "{}"});
        QTest::mouseClick(m_pane->pullButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_pane->messageLabel()->text(), QString("Der Abgleich ist fehlgeschlagen."), patience);
        QVERIFY(m_pane->errorLabel()->isVisible());
        QVERIFY(m_pane->errorLabel()->text().contains("Notion bremst gerade."));
        m_fake->setAnswer("POST databases/tasks-db/query", {200, R"({"results":[]})"});
        QTest::mouseClick(m_pane->pullButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_pane->messageLabel()->text(), QString("Alles aktuell."), patience);
        QVERIFY(!m_pane->errorLabel()->isVisible());

        // A chosen database the list no longer holds stays shown, once.
        m_fake->setAnswer("POST search", {200, R"({"results":[{"object":"database","id":"events-db","title":[{"plain_text":"Termine"}]}]})"});
        m_notion->loadDatabases();
        QTRY_COMPARE_WITH_TIMEOUT(entries(NotionService::Kind::events), (QStringList{"Nicht speichern", "Termine"}), patience);
        QCOMPARE(entries(NotionService::Kind::tasks), (QStringList{"Nicht speichern", "Aufgaben", "Termine"}));
        QCOMPARE(tasks->currentText(), QString("Aufgaben"));

        tasks->setCurrentIndex(0);
        Q_EMIT tasks->activated(0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_notion->tasksTarget(), patience);
        QVERIFY(!m_pane->pullSection()->isVisible());
    }

    void describe_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("text");
        QTest::newRow("title only") << "" << 0 << "Titel → «Name»";
        QTest::newRow("checkbox") << "" << 1 << "Titel → «Name» · Erledigt → «Done»";
        QTest::newRow("status") << "Fällig" << 2 << "Titel → «Name» · Datum → «Fällig» · Erledigt → «Status» = Erledigt";
    }
    void describe()
    {
        QFETCH(QString, date);
        QFETCH(int, done);
        QFETCH(QString, text);
        Mapping m{"Name", date.isEmpty() ? std::nullopt : std::optional(date), std::nullopt};
        if (done == 1)
            m.done = Mapping::Done::checkbox("Done");
        if (done == 2)
            m.done = Mapping::Done::status("Status", "Erledigt", QString("Offen"));
        QCOMPARE(NotionSettings::describe(m), text);
        QCOMPARE(NotionSettings::statusLine(std::nullopt), QString("Verbunden"));
    }
};

QTEST_MAIN(TestNotionSettings)
#include "tst_notion_settings.moc"
