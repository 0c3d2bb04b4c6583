// The coding-agent pane: its status and tool rules as tables, connecting and
// disconnecting a real settings file, the tools found on this machine and the
// sound picker.

#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "features/agent/agent_settings.h"
#include "features/agent/agent_store.h"
#include "features/agent/rules/agent_settings_rules.h"
#include "ui/status_label.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using AgentSettingsRules::Tone;

class TestAgentSettings final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;

    Prefs& fresh(const ModuleSet& modules)
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("agent-settings-test"));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setModules(modules);
        return *m_prefs;
    }

    static QJsonObject readSettings()
    {
        QFile f(Paths::claudeSettings());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    static void writeSettings(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Paths::claudeSettings()).absolutePath());
        QFile f(Paths::claudeSettings());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private Q_SLOTS:
    void connection_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("outdated");
        QTest::addColumn<bool>("arriving");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("button");
        QTest::newRow("no hooks") << false << false << false << "Nicht verbunden" << int(Tone::secondary)
                                  << "Mit Claude Code verbinden";
        // Sessions arrive through hooks of a project's own settings.
        QTest::newRow("hooks elsewhere") << false << false << true << "Verbunden über Hooks an anderer Stelle"
                                         << int(Tone::accent) << "Mit Claude Code verbinden";
        QTest::newRow("ours") << true << false << false << "Verbunden" << int(Tone::accent) << "Verbindung erneuern";
        QTest::newRow("another copy") << true << true << true << "Verbindung veraltet" << int(Tone::caution)
                                      << "Verbindung erneuern";
    }
    void connection()
    {
        QFETCH(bool, installed);
        QFETCH(bool, outdated);
        QFETCH(bool, arriving);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QFETCH(QString, button);
        const auto status = AgentSettingsRules::connection(installed, outdated, arriving);
        QCOMPARE(status.text, text);
        QCOMPARE(int(status.tone), tone);
        QCOMPARE(AgentSettingsRules::connectTitle(installed), button);
    }

    void tools_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("both") << true << true << "Erkannt" << "Erkannt, Verbrauch wird aus den lokalen Daten gelesen";
        QTest::newRow("installed only") << true << false << "Installiert"
                                        << "Installiert, noch keine Sitzungen in den letzten 7 Tagen";
        QTest::newRow("data only") << false << true << "Erkannt"
                                   << "Nicht installiert, aber Daten früherer Sitzungen vorhanden";
        QTest::newRow("neither") << false << false << "Nicht gefunden" << "Codex ist auf diesem Computer nicht installiert";
    }
    void tools()
    {
        QFETCH(bool, installed);
        QFETCH(bool, hasData);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QCOMPARE(AgentSettingsRules::tool(installed, hasData).text, label);
        QCOMPARE(AIProviders::statusText(AIProvider::codex, installed, hasData), tooltip);
    }

    void serviceDownOnlyWithTheModule()
    {
        QVERIFY(AgentSettingsRules::showsServiceDown(false, true));
        QVERIFY(!AgentSettingsRules::showsServiceDown(false, false));
        QVERIFY(!AgentSettingsRules::showsServiceDown(true, true));
    }

    void candidatesComeFromPathThenHome()
    {
        const QStringList c = AgentSettingsRules::toolCandidates(
            QStringLiteral("codex"), QStringLiteral("/home/u"), QStringLiteral("/usr/bin::relative/bin:/home/u/.local/bin/"));
        QCOMPARE(c, (QStringList{"/usr/bin/codex", "/home/u/.local/bin/codex", "/home/u/.opencode/bin/codex",
                                 "/home/u/.bun/bin/codex", "/home/u/.npm-global/bin/codex",
                                 "/home/u/.claude/local/codex"}));
    }

    void toolFoundInLocalBin()
    {
        qputenv("PATH", "/nonexistent");
        QVERIFY(!AgentSettings::installed(AIProvider::opencode));
        const QString bin = QDir::home().filePath(QStringLiteral(".local/bin"));
        QDir().mkpath(bin);
        QFile tool(bin + QStringLiteral("/opencode"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        // A plain file is no tool.
        QVERIFY(!AgentSettings::installed(AIProvider::opencode));
        tool.setPermissions(tool.permissions() | QFile::ExeOwner);
        QVERIFY(AgentSettings::installed(AIProvider::opencode));
        AgentSettings pane(fresh({}), nullptr, [](const QString&) {});
        QCOMPARE(pane.toolRow(AIProvider::opencode)->text(), QStringLiteral("Installiert"));
        QCOMPARE(pane.toolRow(AIProvider::claude)->text(), QStringLiteral("Nicht gefunden"));
        QCOMPARE(pane.toolRow(AIProvider::claude)->toolTip(),
                 QStringLiteral("Claude Code ist auf diesem Computer nicht installiert"));
        tool.remove();
    }

    void disconnectAndConnectKeepOtherEntries()
    {
        writeSettings(R"({"model": "opus", "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "other-tool"}]}]}})");
        AgentSettings pane(fresh({}), nullptr, [](const QString&) {});
        QCOMPARE(pane.status()->text(), QStringLiteral("Nicht verbunden"));
        QCOMPARE(pane.connectButton()->text(), QStringLiteral("Mit Claude Code verbinden"));
        QVERIFY(pane.disconnectButton()->isHidden());

        pane.connectButton()->click();
        QCOMPARE(pane.status()->text(), QStringLiteral("Verbunden"));
        QCOMPARE(pane.connectButton()->text(), QStringLiteral("Verbindung erneuern"));
        QVERIFY(!pane.disconnectButton()->isHidden());
        QVERIFY(QJsonDocument(readSettings()).toJson().contains("--hook"));

        pane.disconnectButton()->click();
        QCOMPARE(pane.status()->text(), QStringLiteral("Nicht verbunden"));
        const QJsonObject after = readSettings();
        QVERIFY(!QJsonDocument(after).toJson().contains("--hook"));
        QCOMPARE(after.value(QStringLiteral("model")).toString(), QStringLiteral("opus"));
        QVERIFY(QJsonDocument(after).toJson().contains("other-tool"));
    }

    void unexpectedFileShowsTheError()
    {
        writeSettings(R"({"hooks": []})");
        AgentSettings pane(fresh({}), nullptr, [](const QString&) {});
        pane.connectButton()->click();
        auto* error = pane.findChild<QLabel*>(QStringLiteral("lastError"));
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), QStringLiteral("In settings.json ist «hooks» kein Objekt; die Datei wurde nicht verändert."));
        QCOMPARE(readSettings().value(QStringLiteral("hooks")).isArray(), true);
    }

    void soundPlaysOncePerNewChoice()
    {
        Prefs& prefs = fresh({});
        prefs.setAgentSound(false);
        QStringList played;
        AgentSettings pane(prefs, nullptr, [&](const QString& name) { played << name; });
        QVERIFY(played.isEmpty());
        auto* picker = pane.findChild<QComboBox*>();
        // Each sound of the theme once, by a German name.
        QStringList titles;
        for (int i = 0; i < picker->count(); ++i)
            titles << picker->itemText(i);
        QCOMPARE(titles, (QStringList{"Fertig", "Glocke", "Nachricht", "Sofortnachricht", "Anmeldung"}));
        QCOMPARE(picker->currentText(), QStringLiteral("Fertig"));
        // Choosing the chosen one again plays nothing; another plays, also with the sound off.
        Q_EMIT picker->activated(picker->findText(QStringLiteral("Fertig")));
        Q_EMIT picker->activated(picker->findText(QStringLiteral("Glocke")));
        QCOMPARE(played, QStringList{QStringLiteral("bell")});
        QCOMPARE(prefs.agentSoundName(), QStringLiteral("bell"));
    }

    void aSoundOfEarlierSettingsShowsAsItsSound()
    {
        Prefs& prefs = fresh({});
        prefs.setAgentSoundName(QStringLiteral("Hero"));
        QStringList played;
        AgentSettings pane(prefs, nullptr, [&](const QString& name) { played << name; });
        auto* picker = pane.findChild<QComboBox*>();
        QCOMPARE(picker->currentText(), QStringLiteral("Fertig"));
        QCOMPARE(picker->count(), 5);
        Q_EMIT picker->activated(picker->findText(QStringLiteral("Fertig")));
        QVERIFY(played.isEmpty());
        QCOMPARE(prefs.agentSoundName(), QStringLiteral("Hero"));
    }
};

QTEST_MAIN(TestAgentSettings)
#include "tst_agent_settings.moc"
