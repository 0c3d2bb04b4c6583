// The installer of the monitor's hooks into the coding agent's settings file.

#include "features/agent/service/hook_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QCoreApplication>
#include <QStandardPaths>

#include "full_disk.h"
#include "unprivileged.h"

#include <QSet>

#include <sys/stat.h>

namespace {

const QString kExe = QStringLiteral("/opt/quellix/bin/quellix");

QJsonObject foreignSettings()
{
    auto s = ClaudeHooks::read(QStringLiteral(QUELLIX_TEST_DATA "/agent/settings-foreign.json"));
    if (!s)
        qFatal("fixture unreadable");
    return *s;
}

QJsonArray groupsOf(const QJsonObject& settings, const QString& event)
{
    return settings.value("hooks").toObject().value(event).toArray();
}

QString commandOf(const QJsonValue& group, int entry = 0)
{
    return group.toObject().value("hooks").toArray().at(entry).toObject().value("command").toString();
}

bool writeFile(const QString& path, const QByteArray& bytes, int mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

} // namespace

class TestHookInstaller final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void installIntoEmpty()
    {
        const auto s = ClaudeHooks::install(QJsonObject(), kExe);
        QVERIFY(s);
        const QJsonObject hooks = s->value("hooks").toObject();
        QCOMPARE(hooks.size(), 8);
        for (const auto& event : ClaudeHooks::events()) {
            const QJsonArray groups = hooks.value(event.name).toArray();
            QCOMPARE(groups.size(), 1);
            const QJsonObject group = groups.at(0).toObject();
            QCOMPARE(group.contains("matcher"), event.matcher.has_value());
            if (event.matcher)
                QCOMPARE(group.value("matcher").toString(), QStringLiteral("*"));
            const QJsonObject entry = group.value("hooks").toArray().at(0).toObject();
            QCOMPARE(entry.value("type").toString(), QStringLiteral("command"));
            QCOMPARE(entry.value("command").toString(), QStringLiteral("'/opt/quellix/bin/quellix' --hook"));
            QCOMPARE(entry.value("timeout").toInt(), event.timeout);
        }
        QCOMPARE(hooks.value("PreToolUse").toArray().at(0).toObject().value("hooks").toArray().at(0).toObject()
                     .value("timeout").toInt(),
                 120);
        QVERIFY(ClaudeHooks::isInstalled(*s));
        QVERIFY(ClaudeHooks::pointsAt(kExe, *s));
        QVERIFY(!ClaudeHooks::pointsAt(QStringLiteral("/usr/bin/quellix"), *s));
    }

    void roundTripKeepsForeignHooksAndSettings()
    {
        const QJsonObject original = foreignSettings();
        // The entries of an older copy count as installed but outdated.
        QVERIFY(!ClaudeHooks::isInstalled(original));
        QVERIFY(!ClaudeHooks::pointsAt(kExe, original));

        const auto installed = ClaudeHooks::install(original, kExe);
        QVERIFY(installed);
        for (const char* key : {"$schema", "model", "env", "permissions", "includeCoAuthoredBy"})
            QCOMPARE(installed->value(key), original.value(key));
        QCOMPARE(groupsOf(*installed, "SubagentStop"), groupsOf(original, "SubagentStop"));

        // The other tool's group stays first; the old entry of ours left its
        // shared group, the foreign entry beside it stayed.
        const QJsonArray pre = groupsOf(*installed, "PreToolUse");
        QCOMPARE(pre.size(), 3);
        QCOMPARE(commandOf(pre.at(0)), QStringLiteral("/home/anna/bin/guard-bash.sh"));
        QCOMPARE(pre.at(1).toObject().value("hooks").toArray().size(), 1);
        QCOMPARE(commandOf(pre.at(1)), QStringLiteral("notify-send Quellix --hook"));
        QCOMPARE(commandOf(pre.at(2)), ClaudeHooks::command(kExe));

        const QJsonArray stop = groupsOf(*installed, "Stop");
        QCOMPARE(stop.size(), 2);
        QCOMPARE(commandOf(stop.at(0)), QStringLiteral("say fertig"));
        QCOMPARE(commandOf(stop.last()), ClaudeHooks::command(kExe));
        QVERIFY(ClaudeHooks::isInstalled(*installed));
        QVERIFY(ClaudeHooks::pointsAt(kExe, *installed));

        QCOMPARE(ClaudeHooks::install(*installed, kExe), installed);

        const auto removed = ClaudeHooks::remove(*installed);
        QVERIFY(removed);
        QVERIFY(!ClaudeHooks::isInstalled(*removed));
        QCOMPARE(groupsOf(*removed, "Stop").size(), 1);
        QCOMPARE(commandOf(groupsOf(*removed, "Stop").at(0)), QStringLiteral("say fertig"));
        QVERIFY(!removed->value("hooks").toObject().contains("SessionStart"));
        QCOMPARE(removed->value("env"), original.value("env"));
        QCOMPARE(ClaudeHooks::remove(original), removed);
    }

    void renamedExecutableCountsAsOurs()
    {
        const QString renamed = QStringLiteral("/opt/q/bin/agent-monitor");
        const auto s = ClaudeHooks::install(QJsonObject(), renamed);
        QVERIFY(!ClaudeHooks::isInstalled(*s));
        QVERIFY(ClaudeHooks::isInstalled(*s, renamed));
        QVERIFY(ClaudeHooks::pointsAt(renamed, *s));
        QCOMPARE(ClaudeHooks::install(*s, renamed), s);
        QCOMPARE(*ClaudeHooks::remove(*s, nullptr, renamed), QJsonObject());
    }

    void removeDropsEmptyHooks()
    {
        const auto installed = ClaudeHooks::install(QJsonObject{{"model", "opus"}}, kExe);
        const auto removed = ClaudeHooks::remove(*installed);
        QCOMPARE(*removed, (QJsonObject{{"model", "opus"}}));
    }

    void missingEventMeansNotInstalled()
    {
        auto s = *ClaudeHooks::install(QJsonObject(), kExe);
        QJsonObject hooks = s.value("hooks").toObject();
        hooks.remove("Notification");
        s.insert("hooks", hooks);
        QVERIFY(!ClaudeHooks::isInstalled(s));
    }

    void unexpectedShapes()
    {
        const QJsonObject listHooks{{"hooks", QJsonArray{1, 2}}};
        ClaudeHooks::Failure failure = ClaudeHooks::Failure::writeFailed;
        QVERIFY(!ClaudeHooks::install(listHooks, kExe, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::unexpectedHooksShape);
        failure = ClaudeHooks::Failure::writeFailed;
        QVERIFY(!ClaudeHooks::remove(listHooks, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::unexpectedHooksShape);
        // An event holding something else than a list is someone else's:
        // installing would lose it, so nothing is changed.
        const QJsonObject stopString{{"hooks", QJsonObject{{"Stop", "say"}}}};
        failure = ClaudeHooks::Failure::writeFailed;
        QVERIFY(!ClaudeHooks::install(stopString, kExe, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::unexpectedEventShape);
        QCOMPARE(ClaudeHooks::remove(stopString), stopString);
    }

    void entriesOfAnotherFormStayExactly()
    {
        // Another tool's group whose list holds a stray value beside its
        // valid entry, a bare value among the groups and an empty list: none
        // of it is ours, all of it stays as it was through installing and
        // removing.
        const QJsonObject foreignGroup{{"matcher", "Bash"},
                                       {"hooks", QJsonArray{"stray", QJsonObject{{"type", "command"}, {"command", "/usr/bin/guard"}}}}};
        const QJsonObject original{{"hooks", QJsonObject{{"PreToolUse", QJsonArray{foreignGroup, 42}},
                                                          {"SubagentStop", QJsonArray{QJsonObject{{"hooks", "x"}}}}}}};
        const auto installed = ClaudeHooks::install(original, kExe);
        QVERIFY(installed);
        const QJsonArray pre = groupsOf(*installed, "PreToolUse");
        QCOMPARE(pre.size(), 3);
        QCOMPARE(pre.at(0), QJsonValue(foreignGroup));
        QCOMPARE(pre.at(1), QJsonValue(42));
        QCOMPARE(commandOf(pre.at(2)), ClaudeHooks::command(kExe));
        QCOMPARE(groupsOf(*installed, "SubagentStop"), groupsOf(original, "SubagentStop"));
        QVERIFY(ClaudeHooks::isInstalled(*installed));
        QCOMPARE(*ClaudeHooks::remove(*installed), original);
        // Removing where nothing is ours changes nothing, empty lists included.
        QJsonObject withEmpty = original;
        QJsonObject hooks = withEmpty.value("hooks").toObject();
        hooks.insert("Stop", QJsonArray{});
        withEmpty.insert("hooks", hooks);
        QCOMPARE(*ClaudeHooks::remove(withEmpty), withEmpty);
    }

    void ours_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ours");
        QTest::newRow("current form") << "'/usr/local/bin/quellix' --hook" << true;
        QTest::newRow("older double-quoted form") << "\"/Applications/Quellix.app/Contents/MacOS/Quellix\" --hook" << true;
        QTest::newRow("moved copy") << "'/Applications/Alt/Quellix' --hook" << true;
        QTest::newRow("plain path") << "/home/anna/.local/bin/quellix --hook" << true;
        QTest::newRow("quote inside") << "'/opt/a'\\''b/quellix' --hook" << true;
        QTest::newRow("blank after --hook") << "'/usr/bin/quellix' --hook " << false;
        QTest::newRow("other program named in words") << "notify-send Quellix --hook" << false;
        QTest::newRow("other program with our prefix") << "/usr/bin/quellix-notify --hook" << false;
        QTest::newRow("our folder, other program") << "'/opt/quellix/bin/helper' --hook" << false;
        QTest::newRow("chained command") << "rm -rf ~; /usr/bin/quellix --hook" << false;
        QTest::newRow("expansion in plain word") << "$HOME/quellix --hook" << false;
        QTest::newRow("unterminated quote") << "'/usr/bin/quellix --hook" << false;
        QTest::newRow("stray quote in double form") << "\"/a\"b\"/quellix\" --hook" << false;
        QTest::newRow("foreign") << "say fertig" << false;
        QTest::newRow("nothing before") << " --hook" << false;
    }
    void ours()
    {
        QFETCH(QString, command);
        QFETCH(bool, ours);
        QCOMPARE(ClaudeHooks::isOurs(command), ours);
    }

    void commandQuotingIsShellSafe_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/usr/bin/quellix";
        QTest::newRow("blank") << "/home/anna/Meine Programme/quellix";
        QTest::newRow("dollar and backtick") << "/tmp/$(touch pwned)/`id`/$HOME/quellix";
        QTest::newRow("double quote") << "/tmp/a\"b/quellix";
        QTest::newRow("single quote") << "/tmp/it's/quellix";
        QTest::newRow("backslash") << "/tmp/a\\b/quellix";
    }
    void commandQuotingIsShellSafe()
    {
        QFETCH(QString, path);
        const QString cmd = ClaudeHooks::command(path);
        QVERIFY(ClaudeHooks::isOurs(cmd));
        QCOMPARE(ClaudeHooks::hookPath(cmd), path);
        // The shell the agent uses must see exactly the path and "--hook".
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + cmd});
        QVERIFY(sh.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), path + QStringLiteral("|--hook|"));
        QVERIFY(ClaudeHooks::pointsAt(path, *ClaudeHooks::install(QJsonObject(), path)));
    }

    void readForms()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QCOMPARE(ClaudeHooks::read(path), QJsonObject());
        QVERIFY(writeFile(path, "", 0600));
        QCOMPARE(ClaudeHooks::read(path), QJsonObject());
        QVERIFY(writeFile(path, "[1,2]", 0600));
        ClaudeHooks::Failure failure = ClaudeHooks::Failure::writeFailed;
        QVERIFY(!ClaudeHooks::read(path, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::notJSONObject);
        QVERIFY(writeFile(path, "{\"model\":", 0600));
        QVERIFY(!ClaudeHooks::read(path, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::unparsable);
    }

    void writeBacksUpOnceWithMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        const QString backup = dir.filePath("settings.json.quellix-backup");
        const QByteArray seed = R"({"model":"opus","env":{"ANTHROPIC_API_KEY":"sk-x"}})";
        QVERIFY(writeFile(path, seed, 0600));

        // Equal content: nothing written, no backup.
        QVERIFY(ClaudeHooks::write(*ClaudeHooks::read(path), path));
        QCOMPARE(readFile(path), seed);
        QVERIFY(!QFileInfo::exists(backup));

        const auto installed = ClaudeHooks::install(*ClaudeHooks::read(path), kExe);
        QString error;
        QVERIFY2(ClaudeHooks::write(*installed, path, &error), qPrintable(error));
        QCOMPARE(readFile(backup), seed);
        QCOMPARE(modeOf(backup), 0600);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(*ClaudeHooks::read(path), *installed);
        // The user's text stays as it was, in its one-line form; slashes as they are.
        const QByteArray written = readFile(path);
        QVERIFY(written.startsWith(R"({"model":"opus","env":{"ANTHROPIC_API_KEY":"sk-x"},"hooks":{)"));
        QVERIFY(!written.contains("\n"));
        QVERIFY(written.contains("'/opt/quellix/bin/quellix' --hook"));

        QVERIFY(ClaudeHooks::write(*ClaudeHooks::remove(*installed), path));
        QCOMPARE(readFile(backup), seed);
    }

    void usersTextStaysByteForByte_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArrayList>("kept"); // pieces the installed file still holds as written
        QTest::newRow("big integer, decimals, exponent")
            << QByteArray("{\n  \"model\": \"opus\",\n  \"cleanupPeriodDays\": 12345678901234567890,\n  \"ratio\": 1.10,\n"
                          "  \"limit\": 1E+2\n}\n")
            << QByteArrayList{"\"cleanupPeriodDays\": 12345678901234567890,\n", "\"ratio\": 1.10,\n", "\"limit\": 1E+2"};
        QTest::newRow("a key named twice")
            << QByteArray(R"({"env": {"A": "1"}, "env": {"A": "2"}, "x": [1, 1.0, -0]})")
            << QByteArrayList{R"({"env": {"A": "1"}, "env": {"A": "2"}, "x": [1, 1.0, -0], "hooks": {)"};
        QTest::newRow("unusual white space")
            << QByteArray("{\t\"model\" :\r\n\t\t\"opus\" ,\n\n   \"permissions\":{ \"allow\" : [ \"Bash(npm test)\" ] }   }\n\n")
            << QByteArrayList{"{\t\"model\" :\r\n\t\t\"opus\" ,\n\n   \"permissions\":{ \"allow\" : [ \"Bash(npm test)\" ] }"};
        QTest::newRow("unicode escapes and an escaped slash")
            << QByteArray(R"({"statusLine": "\u00e9t\u00e9 \ud83d\ude00", "path": "a\/b"})")
            << QByteArrayList{R"("statusLine": "\u00e9t\u00e9 \ud83d\ude00", "path": "a\/b")"};
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"model\": \"opus\"}")
                                         << QByteArrayList{"\xEF\xBB\xBF{\"model\": \"opus\", \"hooks\": {"};
        QTest::newRow("empty object") << QByteArray("{}") << QByteArrayList{"{\"hooks\":{"};
        QTest::newRow("lines ending in CR LF")
            << QByteArray("{\r\n  \"model\": \"opus\"\r\n}\r\n")
            << QByteArrayList{"{\r\n  \"model\": \"opus\",\r\n  \"hooks\": {\r\n    \"Notification\": [\r\n      {\r\n"};
        QTest::newRow("hooks of other tools")
            << QByteArray("{\n  \"hooks\": {\n    \"Stop\": [\n      { \"hooks\": [ { \"type\": \"command\", \"command\": "
                          "\"say fertig\", \"timeout\": 5.0 } ] }\n    ],\n    \"SubagentStop\": [{\"hooks\":[{\"type\":"
                          "\"command\",\"command\":\"notify-send x\"}]}]\n  },\n  \"model\": \"opus\"\n}\n")
            << QByteArrayList{"\"Stop\": [\n      { \"hooks\": [ { \"type\": \"command\", \"command\": \"say fertig\", "
                              "\"timeout\": 5.0 } ] },\n      {",
                              "\"SubagentStop\": [{\"hooks\":[{\"type\":\"command\",\"command\":\"notify-send x\"}]}]",
                              "\n  },\n  \"model\": \"opus\"\n}\n"};
    }

    void usersTextStaysByteForByte()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArrayList, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QVERIFY(writeFile(path, original, 0600));

        const auto installed = ClaudeHooks::install(*ClaudeHooks::read(path), kExe);
        QString error;
        QVERIFY2(ClaudeHooks::write(*installed, path, &error), qPrintable(error));
        const QByteArray written = readFile(path);
        QCOMPARE(*ClaudeHooks::read(path), *installed);
        QVERIFY(ClaudeHooks::isInstalled(*ClaudeHooks::read(path)));
        for (const QByteArray& piece : kept)
            QVERIFY2(written.contains(piece), written.constData());
        // Our groups are written in the file's own manner: on lines in a
        // file on lines, on one line in a one-line file.
        QCOMPARE(written.count('\n') > original.count('\n'), original.contains('\n'));

        // Taking them out again gives back the file as the user wrote it.
        QVERIFY2(ClaudeHooks::write(*ClaudeHooks::remove(*ClaudeHooks::read(path)), path, &error), qPrintable(error));
        QCOMPARE(readFile(path), original);
        QCOMPARE(readFile(dir.filePath("settings.json.quellix-backup")), original);
    }

    void failedWritesSayWhatFailed()
    {
        QUELLIX_RUN_UNPRIVILEGED();
        QTemporaryDir dir;
        const QString folder = dir.filePath("claude");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/settings.json";
        const QByteArray seed = R"({"model":"opus"})";
        QVERIFY(writeFile(path, seed, 0600));
        const QJsonObject installed = *ClaudeHooks::install(*ClaudeHooks::read(path), kExe);
        // A folder that takes no new file: neither the backup nor the new text.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        ClaudeHooks::Failure failure = ClaudeHooks::Failure::unparsable;
        QString error;
        QVERIFY(!ClaudeHooks::write(installed, path, &error, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::backupFailed);
        QCOMPARE(ClaudeHooks::description(failure, error),
                 QStringLiteral("Die Sicherungskopie von settings.json liess sich nicht anlegen (keine Berechtigung); "
                                "settings.json wurde nicht verändert."));
        QCOMPARE(readFile(path), seed);

        // With the backup there, the file itself cannot be replaced.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        QVERIFY(writeFile(folder + "/settings.json.quellix-backup", seed, 0600));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        QVERIFY(!ClaudeHooks::write(installed, path, &error, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::writeFailed);
        const QString said = ClaudeHooks::description(failure, error);
        QVERIFY2(said.startsWith(QStringLiteral("settings.json liess sich nicht schreiben (")) && !error.isEmpty()
                     && said.endsWith(QStringLiteral(") und ist unverändert.")) && !said.contains(path),
                 qPrintable(said));
        QCOMPARE(readFile(path), seed);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    }

    void everyFailureHasItsOwnSentence()
    {
        const QList<ClaudeHooks::Failure> all{ClaudeHooks::Failure::notJSONObject,     ClaudeHooks::Failure::unexpectedHooksShape,
                                              ClaudeHooks::Failure::unparsable,        ClaudeHooks::Failure::writeFailed,
                                              ClaudeHooks::Failure::backupFailed,      ClaudeHooks::Failure::unreadable,
                                              ClaudeHooks::Failure::unexpectedEventShape};
        QSet<QString> sentences;
        for (ClaudeHooks::Failure f : all)
            sentences.insert(ClaudeHooks::description(f));
        QCOMPARE(sentences.size(), all.size());
    }

    void writeKeepsModeOfFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QVERIFY(writeFile(path, "{}", 0640));
        QVERIFY(ClaudeHooks::write(QJsonObject{{"model", "opus"}}, path));
        QCOMPARE(modeOf(path), 0640);
        QCOMPARE(modeOf(dir.filePath("settings.json.quellix-backup")), 0640);
    }

    void writeCreatesMissingFilePrivately()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("new/.claude/settings.json");
        QVERIFY(ClaudeHooks::write(*ClaudeHooks::install(QJsonObject(), kExe), path));
        QVERIFY(ClaudeHooks::isInstalled(*ClaudeHooks::read(path)));
        QCOMPARE(modeOf(path), 0600);
        QVERIFY(!QFileInfo::exists(dir.filePath("new/.claude/settings.json.quellix-backup")));
    }

    void writeThroughSymlinkKeepsLink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("dotfiles/claude"));
        QVERIFY(QDir(dir.path()).mkpath(".claude"));
        const QString target = dir.filePath("dotfiles/claude/settings.json");
        const QString link = dir.filePath(".claude/settings.json");
        QVERIFY(writeFile(target, R"({"model":"opus"})", 0644));
        QVERIFY(QFile::link("../dotfiles/claude/settings.json", link));

        QVERIFY(ClaudeHooks::write(*ClaudeHooks::install(*ClaudeHooks::read(link), kExe), link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        QVERIFY(ClaudeHooks::isInstalled(*ClaudeHooks::read(target)));
        QCOMPARE(modeOf(target), 0644);
        QCOMPARE(readFile(dir.filePath(".claude/settings.json.quellix-backup")), QByteArray(R"({"model":"opus"})"));
        // No temporary file is left beside the target.
        QCOMPARE(QDir(dir.filePath("dotfiles/claude")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void backupNeverFollowsALink()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        const QString elsewhere = dir.filePath("elsewhere.txt");
        QVERIFY(writeFile(path, "{}", 0600));
        QVERIFY(QFile::link(elsewhere, dir.filePath("settings.json.quellix-backup")));
        QVERIFY(ClaudeHooks::write(QJsonObject{{"model", "opus"}}, path));
        QVERIFY(!QFileInfo::exists(elsewhere));
    }

    void unreadableFileIsNotReplaced()
    {
        // The settings file as "sudo" can leave it: owned by someone else,
        // mode 0200. Root reads every file, so as root the check runs again
        // in a child process as the user "nobody".
        const QByteArray content = R"json({"model":"opus","permissions":{"allow":["Bash(npm test)"]}})json";
        if (::geteuid() == 0) {
            if (QStandardPaths::findExecutable("setpriv").isEmpty())
                QSKIP("needs setpriv (util-linux) to run as another user");
            QTemporaryDir dir(QStringLiteral("/tmp/qx-unreadable-XXXXXX"));
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
            const QString path = dir.filePath("settings.json");
            QVERIFY(writeFile(path, content, 0200));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QUELLIX_UNREADABLE_SETTINGS", path);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                    QCoreApplication::applicationFilePath(), "unreadableFileIsNotReplaced"});
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(readFile(path), content);
            QVERIFY(!QFileInfo::exists(dir.filePath("settings.json.quellix-backup")));
            return;
        }
        QTemporaryDir dir;
        QString path = qEnvironmentVariable("QUELLIX_UNREADABLE_SETTINGS");
        if (path.isEmpty()) {
            path = dir.filePath("settings.json");
            QVERIFY(writeFile(path, content, 0200));
        }
        // Reading it is a failure of its own, never an empty file ...
        ClaudeHooks::Failure failure = ClaudeHooks::Failure::writeFailed;
        QVERIFY(!ClaudeHooks::read(path, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::unreadable);
        QCOMPARE(ClaudeHooks::description(failure), QString("settings.json lässt sich nicht lesen und wurde nicht verändert."));
        // ... and nothing written replaces it, backup or not.
        QVERIFY(!ClaudeHooks::write(*ClaudeHooks::install(QJsonObject(), kExe), path, nullptr, &failure));
        QCOMPARE(failure, ClaudeHooks::Failure::unreadable);
        if (qEnvironmentVariableIsEmpty("QUELLIX_UNREADABLE_SETTINGS")) {
            QVERIFY(writeFile(dir.filePath("settings.json.quellix-backup"), "{}", 0600));
            QVERIFY(!ClaudeHooks::write(*ClaudeHooks::install(QJsonObject(), kExe), path));
            ::chmod(QFile::encodeName(path).constData(), 0600);
            QCOMPARE(readFile(path), content);
        }
    }

    void fullDiskLeavesTheFileByteForByte_data()
    {
        QTest::addColumn<bool>("backupThere");
        QTest::addColumn<QString>("said");
        QTest::newRow("connected before") << true
                                          << QStringLiteral("settings.json liess sich nicht schreiben (kein Platz auf dem "
                                                            "Datenträger) und ist unverändert.");
        QTest::newRow("first connection") << false
                                          << QStringLiteral("Die Sicherungskopie von settings.json liess sich nicht anlegen "
                                                            "(kein Platz auf dem Datenträger); settings.json wurde nicht verändert.");
    }
    void fullDiskLeavesTheFileByteForByte()
    {
        QUELLIX_RUN_ON_FULL_DISK(256);
        QFETCH(bool, backupThere);
        QFETCH(QString, said);
        const QString folder = FullDisk::folder() + QStringLiteral("/claude");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/settings.json");
        const QByteArray users = "{\n  \"model\": \"opus\",\n  \"permissions\": {\"allow\": [\"Bash(ls:*)\"]}\n}\n";
        QVERIFY(writeFile(path, users, 0640));
        if (backupThere)
            QVERIFY(writeFile(folder + QStringLiteral("/settings.json.quellix-backup"), users, 0640));
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QVERIFY(FullDisk::fill(FullDisk::folder()));

        QString error;
        ClaudeHooks::Failure failure = ClaudeHooks::Failure::unparsable;
        QVERIFY(!ClaudeHooks::change(
            path, [](const QJsonObject& settings, ClaudeHooks::Failure* why) { return ClaudeHooks::install(settings, kExe, why); },
            &error, &failure));
        QCOMPARE(ClaudeHooks::description(failure, error), said);
        QCOMPARE(readFile(path), users);
        QCOMPARE(modeOf(path), 0640);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    }

    void whatAKilledChangeLeftGoesAtTheNext()
    {
        // «Verbinden» killed between writing the new file and its rename
        // leaves a whole copy of the settings beside them; the next change
        // removes ours that are a minute old, and no other name.
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QVERIFY(writeFile(path, R"({"model":"opus"})", 0600));
        const QString stale = path + QStringLiteral(".quellix-Ab12Cd");
        const QString underWay = path + QStringLiteral(".quellix-Ef34Gh");
        const QString other = path + QStringLiteral(".quellix-backup");
        for (const QString& name : {stale, underWay, other})
            QVERIFY(writeFile(name, "{}", 0600));
        const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
        for (const QString& name : {stale, other}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(ClaudeHooks::change(
            path, [](const QJsonObject& settings, ClaudeHooks::Failure* why) { return ClaudeHooks::install(settings, kExe, why); },
            nullptr, nullptr));
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(underWay));
        QVERIFY(QFileInfo::exists(other));
    }

    void editsTheFileAsItStandsWhenWritten_data()
    {
        QTest::addColumn<QByteArray>("meanwhile");
        QTest::addColumn<bool>("written");
        // The agent saves its settings while the change is being made.
        QTest::newRow("another key") << QByteArray(R"({"model":"opus","theme":"dark"})") << true;
        // By then the file is no object: nothing replaces it.
        QTest::newRow("no object any more") << QByteArray("[1, 2]") << false;
        QTest::newRow("no JSON any more") << QByteArray("{\"model\": ") << false;
    }
    void editsTheFileAsItStandsWhenWritten()
    {
        QFETCH(QByteArray, meanwhile);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QVERIFY(writeFile(path, R"({"model":"opus"})", 0600));
        int edits = 0;
        ClaudeHooks::Failure failure = ClaudeHooks::Failure::writeFailed;
        const bool ok = ClaudeHooks::change(
            path,
            [&](const QJsonObject& settings, ClaudeHooks::Failure* why) {
                if (edits++ == 0)
                    writeFile(path, meanwhile, 0600);
                return ClaudeHooks::install(settings, kExe, why);
            },
            nullptr, &failure);
        QCOMPARE(ok, written);
        if (!written) {
            QCOMPARE(readFile(path), meanwhile);
            QVERIFY(failure == ClaudeHooks::Failure::notJSONObject || failure == ClaudeHooks::Failure::unparsable);
            return;
        }
        QCOMPARE(edits, 2);
        const QJsonObject now = *ClaudeHooks::read(path);
        QCOMPARE(now.value("theme").toString(), QStringLiteral("dark"));
        QVERIFY(ClaudeHooks::isInstalled(now, kExe));
    }

    void aSaveDuringTheSyncsIsNotUndone_data()
    {
        QTest::addColumn<int>("savesMeanwhile");
        QTest::addColumn<bool>("written");
        // The agent saves once while the backup and the new file are synced:
        // the change is made again from its text.
        QTest::newRow("once") << 1 << true;
        // It saves in every round: nothing of ours replaces its text.
        QTest::newRow("every time") << 3 << false;
    }
    void aSaveDuringTheSyncsIsNotUndone()
    {
        QFETCH(int, savesMeanwhile);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QVERIFY(writeFile(path, R"({"model":"opus"})", 0600));
        // Saves as the agent would, after every byte of ours is synced and
        // before it replaces the file; then the product's save goes on.
        class AgentSavesMeanwhile final : public ClaudeHooks::Saver {
        public:
            AgentSavesMeanwhile(QString path, int times) : m_path(std::move(path)), m_times(times) {}
            SafeFile::Replaced save(const QString& target, const QByteArray& bytes, const SafeFile::StillCurrent& stillCurrent,
                                    QString* error) const override
            {
                const SafeFile::StillCurrent agentFirst = [this, &stillCurrent] {
                    if (calls < m_times) {
                        const QByteArray theirs = QByteArray(R"({"model":"opus","theme":")") + QByteArray::number(calls) + "\"}";
                        writeFile(m_path, theirs, 0600);
                    }
                    ++calls;
                    return stillCurrent();
                };
                return SafeFile::writeIf(target, bytes, agentFirst, error);
            }
            mutable int calls = 0;

        private:
            QString m_path;
            int m_times;
        } agent(path, savesMeanwhile);
        QString error;
        ClaudeHooks::Failure failure = ClaudeHooks::Failure::unparsable;
        const bool ok = ClaudeHooks::change(
            path, [](const QJsonObject& settings, ClaudeHooks::Failure* why) { return ClaudeHooks::install(settings, kExe, why); },
            agent, &error, &failure);
        QCOMPARE(ok, written);
        const QJsonObject now = *ClaudeHooks::read(path);
        QCOMPARE(now.value("theme").toString(), QString::number(savesMeanwhile - 1));
        if (written) {
            QCOMPARE(agent.calls, 2);
            QVERIFY(ClaudeHooks::isInstalled(now, kExe));
        } else {
            QCOMPARE(agent.calls, 3);
            QCOMPARE(failure, ClaudeHooks::Failure::writeFailed);
            QCOMPARE(error, QStringLiteral("die Datei ändert sich gerade laufend"));
            QVERIFY(!ClaudeHooks::isInstalled(now, kExe));
        }
        // Nothing of a save given up stays beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("settings.json"), QStringLiteral("settings.json.quellix-backup")}));
    }
};

QTEST_GUILESS_MAIN(TestHookInstaller)
#include "tst_hook_installer.moc"
