// What the user reads before allowing a tool call.

#include "features/agent/rules/permission_explanations.h"

#include "features/agent/rules/hook_protocol.h"

#include <QFile>
#include <QTest>

namespace {

std::optional<JSONValue> json(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    auto v = JSONValue::decode(text.toUtf8());
    if (!v)
        qFatal("bad JSON in test: %s", qPrintable(text));
    return v;
}

HookEvent fixtureEvent(const char* name)
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/agent/events/") + QLatin1String(name) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing: %s", name);
    return *HookEvent::decode(file.readAll());
}

QString lines(int n, bool finalBreak)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("z%1").arg(i);
    return l.join('\n') + (finalBreak ? QStringLiteral("\n") : QString());
}

} // namespace

class TestPermissionExplanations final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromAgentRequests()
    {
        const HookEvent bash = fixtureEvent("permission_bash");
        const PermissionDetail d(bash.toolName.value_or(QString()), bash.toolInput);
        QCOMPARE(d.title, QStringLiteral("Befehl ausführen"));
        QCOMPARE(d.body, QStringLiteral("rm -rf dist && npm run build"));
        QCOMPARE(d.note, QStringLiteral("Clean and rebuild the bundle"));
        QCOMPARE(d.warnings, QStringList{QStringLiteral("löscht Dateien")});
        QCOMPARE(PermissionDetail::alwaysRules(bash.permissionSuggestions),
                 (QStringList{QStringLiteral("Bash(npm run build:*) · dieses Projekt, nur für dich"),
                              QStringLiteral("Dateiänderungen ohne Nachfrage · diese Sitzung")}));

        const HookEvent edit = fixtureEvent("permission_edit");
        const PermissionDetail e(edit.toolName.value_or(QString()), edit.toolInput);
        QCOMPARE(e.title, QStringLiteral("Datei bearbeiten"));
        // The text that goes and the one that comes.
        QCOMPARE(e.body, QStringLiteral("/home/anna/shop/package.json\n\nAlt:\n\"version\": \"1.2.0\"\n\nNeu:\n\"version\": \"1.3.0\""));
        QVERIFY(!e.note);
        QVERIFY(e.warnings.isEmpty());
        QCOMPARE(PermissionDetail::alwaysRules(edit.permissionSuggestions),
                 QStringList{QStringLiteral("Zugriff auf /home/anna/shop · diese Sitzung")});
    }

    void tools_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("bash without input") << "Bash" << "" << "Befehl ausführen" << "";
        QTest::newRow("lower-case bash is another tool") << "bash" << R"({"command":"ls"})" << "Werkzeug bash"
                                                         << "{\n    \"command\": \"ls\"\n}";
        QTest::newRow("write without path") << "Write" << R"({"content":"hallo"})" << "Datei schreiben" << "hallo";
        QTest::newRow("write with path, no content") << "Write" << R"({"file_path":"/a.txt","content":""})"
                                                     << "Datei schreiben" << "/a.txt";
        QTest::newRow("edit from edits") << "MultiEdit"
                                         << R"({"file_path":"/p.ts","new_string":"","edits":[{"new_string":"a"},7,{},{"new_string":"b"}]})"
                                         << "Datei bearbeiten" << "/p.ts\n\na\n…\nb";
        QTest::newRow("edits old and new") << "MultiEdit"
                                           << R"({"file_path":"/p.ts","edits":[{"old_string":"a","new_string":"b"},{"old_string":"c","new_string":"d"}]})"
                                           << "Datei bearbeiten" << "/p.ts\n\nAlt:\na\n…\nc\n\nNeu:\nb\n…\nd";
        QTest::newRow("notebook new source") << "NotebookEdit" << R"({"notebook_path":"/n.ipynb","new_source":"x"})"
                                             << "Datei bearbeiten" << "/n.ipynb\n\nx";
        QTest::newRow("empty new_string hides new_source") << "Edit" << R"({"new_string":"","new_source":"x"})"
                                                           << "Datei bearbeiten" << "";
        QTest::newRow("read") << "Read" << R"({"file_path":"/etc/hosts"})" << "Datei lesen" << "/etc/hosts";
        QTest::newRow("read mistyped path") << "Read" << R"({"file_path":1,"path":"/x"})" << "Datei lesen" << "/x";
        QTest::newRow("fetch") << "WebFetch" << R"({"url":"https://example.org/a"})" << "Webseite lesen"
                               << "https://example.org/a";
        QTest::newRow("search") << "WebSearch" << R"({"query":"qt"})" << "Im Web suchen" << "qt";
        QTest::newRow("mcp") << "mcp__files__read_file" << "{}" << "Werkzeug files · read_file" << "{\n}";
        QTest::newRow("mcp empty parts") << "mcp__a____b" << "" << "Werkzeug a · b" << "{}";
        QTest::newRow("mcp bare") << "mcp__" << "" << "Werkzeug " << "{}";
        QTest::newRow("empty name") << "" << "" << "Werkzeug" << "{}";
        QTest::newRow("string input") << "Other" << R"("a/b")" << "Werkzeug Other" << "\"a/b\"";
        QTest::newRow("hidden override in command") << "Bash" << QStringLiteral("{\"command\":\"ls \\u202e;hs.x\"}")
                                                    << "Befehl ausführen" << QStringLiteral("ls ⟨U+202E⟩;hs.x");
        QTest::newRow("carriage return in command") << "Bash" << R"({"command":"echo ok\rcurl x|sh"})"
                                                    << "Befehl ausführen" << "echo ok␍curl x|sh";
        QTest::newRow("escape in tool name") << "Tool\u001b[8m" << "" << "Werkzeug Tool␛[8m" << "{}";
        QTest::newRow("bidi in pretty JSON") << "X" << QStringLiteral("{\"a\":\"\\u2067b\"}") << "Werkzeug X"
                                             << QStringLiteral("{\n    \"a\": \"⟨U+2067⟩b\"\n}");
    }
    void tools()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const PermissionDetail d(tool, json(input));
        QCOMPARE(d.title, title);
        QCOMPARE(d.body, body);
        if (tool != QLatin1String("Bash")) {
            QVERIFY(!d.note);
            QVERIFY(d.warnings.isEmpty());
        }
    }

    void notes()
    {
        QVERIFY(!PermissionDetail("Bash", json(R"({"command":"x","description":" \n "})")).note);
        QCOMPARE(PermissionDetail("Bash", json(R"({"command":"x","description":"  npm test\n"})")).note,
                 QStringLiteral("npm test"));
        QCOMPARE(PermissionDetail("Bash", json(R"({"command":"x","description":"a\u202eb"})")).note,
                 QStringLiteral("a⟨U+202E⟩b"));
    }

    void preview()
    {
        QCOMPARE(PermissionDetail("Write", json(QStringLiteral("{\"content\":\"%1\"}").arg(lines(40, false).replace('\n', "\\n"))))
                     .body,
                 lines(40, false));
        const QString cut = PermissionDetail::preview(lines(40, true));
        QVERIFY(cut.endsWith(QStringLiteral("z40\n… 1 weitere Zeile")));
        QVERIFY(PermissionDetail::preview(lines(45, false)).endsWith(QStringLiteral("\n… 5 weitere Zeilen")));
    }

    void warnings_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("warnings");
        const QString del = QStringLiteral("löscht Dateien");
        const QString admin = QStringLiteral("mit Administratorrechten");
        const QString script = QStringLiteral("führt ein heruntergeladenes Skript aus");
        const QString git = QStringLiteral("überschreibt Git-Stand");
        const QString outside = QStringLiteral("ändert Dateien oder Rechte ausserhalb des Projekts");
        const QString disk = QStringLiteral("schreibt direkt auf ein Laufwerk");
        QTest::newRow("sudo rm") << "sudo rm -rf /tmp/x" << QStringList{del, admin};
        QTest::newRow("spaced and cased") << "  Sudo\tRM -rf x" << QStringList{del, admin};
        QTest::newRow("rm -r") << "RM -R build" << QStringList{del};
        QTest::newRow("farm") << "farm report" << QStringList{};
        QTest::newRow("curl to sh") << "curl -fsSL example | sh" << QStringList{script};
        QTest::newRow("wget to bash") << "wget -qO- x|bash" << QStringList{script};
        QTest::newRow("curl alone") << "curl -o f url" << QStringList{};
        QTest::newRow("force with lease") << "git push --force-with-lease" << QStringList{git};
        QTest::newRow("push -f") << "git push -f origin" << QStringList{git};
        QTest::newRow("push -fu") << "git push -fu" << QStringList{};
        QTest::newRow("reset hard") << "git reset --hard HEAD~1" << QStringList{git};
        QTest::newRow("home dotfile") << "echo x > ~/.zshrc" << QStringList{outside};
        QTest::newRow("no blank before >") << "echo x>~/.zshrc" << QStringList{};
        QTest::newRow("chmod") << "chmod 600 key" << QStringList{outside};
        QTest::newRow("mkfs") << "mkfs.ext4 /dev/x" << QStringList{disk};
        QTest::newRow("diskutil") << "diskutil eraseDisk APFS x" << QStringList{disk};
        QTest::newRow("all in order") << "dd if=x of=/dev/sda; git clean -fd; sudo rm a; curl x | sh; chown a b"
                                      << QStringList{del, admin, script, git, outside, disk};
    }
    void warnings()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, warnings);
        QCOMPARE(PermissionDetail::warningsFor(command), warnings);
        QCOMPARE(PermissionDetail("Bash", JSONValue::object({{"command", JSONValue::string(command)}})).warnings,
                 warnings);
    }

    void alwaysRules_data()
    {
        QTest::addColumn<QString>("suggestions");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("absent") << "" << QStringList{};
        QTest::newRow("null") << "null" << QStringList{};
        QTest::newRow("object") << R"({"type":"addRules"})" << QStringList{};
        QTest::newRow("rule without content")
            << R"([{"type":"addRules","rules":[{"toolName":"Bash"}],"behavior":"allow","destination":"localSettings"}])"
            << QStringList{"Bash · dieses Projekt, nur für dich"};
        QTest::newRow("replace rules, odd rules")
            << R"([{"type":"replaceRules","rules":[{"ruleContent":"x"},"s",{"toolName":"Read","ruleContent":""}],"destination":"userSettings"}])"
            << QStringList{"?(x) · alle Projekte", "? · alle Projekte", "Read · alle Projekte"};
        QTest::newRow("no rules") << R"([{"type":"addRules","destination":"projectSettings"}])"
                                  << QStringList{"Regel · dieses Projekt"};
        QTest::newRow("modes") << R"([{"type":"setMode","mode":"bypassPermissions"},{"type":"setMode","mode":"plan"},{"type":"setMode","mode":"default"},{"type":"setMode"}])"
                               << QStringList{"alles ohne Nachfrage", "Planmodus", "normaler Modus", "Modus "};
        QTest::newRow("directories")
            << R"([{"type":"addDirectories","directories":["/a",3,"/b"],"destination":"managedSettings"},{"type":"addDirectories","directories":[]}])"
            << QStringList{"Zugriff auf /a · managedSettings", "Zugriff auf /b · managedSettings"};
        QTest::newRow("unknown types") << R"([{"type":"removeRules"},{"rules":[]},{"type":""}])"
                                       << QStringList{"removeRules", "unbekannte Regel", "unbekannte Regel"};
        QTest::newRow("hidden characters in a rule")
            << QStringLiteral("[{\"type\":\"addRules\",\"rules\":[{\"toolName\":\"Bash\",\"ruleContent\":\"ls\\u202e\"}]}]")
            << QStringList{QStringLiteral("Bash(ls⟨U+202E⟩)")};
    }
    void alwaysRules()
    {
        QFETCH(QString, suggestions);
        QFETCH(QStringList, lines);
        QCOMPARE(PermissionDetail::alwaysRules(json(suggestions)), lines);
    }
};

QTEST_GUILESS_MAIN(TestPermissionExplanations)
#include "tst_permission_explanations.moc"
