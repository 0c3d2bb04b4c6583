#include "core/backup.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "kit/plist.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <cmath>

namespace {

const QString domain = QStringLiteral("tst.backup.domain");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An archive with exactly these entries, written by libzip directly.
bool makeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    for (const auto& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.second.constData(), static_cast<zip_uint64_t>(e.second.size()), 0);
        if (zip_file_add(z, e.first.toUtf8().constData(), s, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

QByteArray manifest(const QStringList& files, const QString& app = QStringLiteral("Quellix"), int format = 1)
{
    QJsonObject o{{QStringLiteral("app"), app},
                  {QStringLiteral("format"), format},
                  {QStringLiteral("created"), QStringLiteral("2026-12-15T08:30:00Z")},
                  {QStringLiteral("files"), QJsonArray::fromStringList(files)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QStringList zipNames(const QString& path)
{
    QStringList out;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        out << QString::fromUtf8(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_discard(z);
    return out;
}

} // namespace

class TestBackup final : public QObject {
    Q_OBJECT

    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/tst-backup-XXXXXX")};
    QString m_data;
    std::unique_ptr<Defaults> m_store;

private Q_SLOTS:
    void init()
    {
        Backup::resetRestoreLatchForTesting();
        m_data = m_root.path() + QStringLiteral("/data");
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_data));
        m_store = std::make_unique<Defaults>(domain);
        m_store->removePersistentDomain();
    }

    void roundTrip()
    {
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), R"({"note":"alt"})"));
        QVERIFY(writeFile(m_data + QStringLiteral("/snippets.json"), "[]"));
        QVERIFY(writeFile(m_data + QStringLiteral("/agent.sock"), "not a data file"));
        m_store->set(QStringLiteral("linara.gap"), qint64(42));
        m_store->set(QStringLiteral("weather.city"), QStringLiteral("Bern"));
        m_store->set(QStringLiteral("onboarded"), true);
        const QString archive = m_root.path() + QStringLiteral("/b.quellixbackup");

        QCOMPARE(Backup::exportBackup(archive, m_data, *m_store, domain), std::nullopt);
        QCOMPARE(zipNames(archive), (QStringList{"today.json", "snippets.json", "settings.plist", "manifest.json"}));

        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), R"({"note":"neu"})"));
        QFile::remove(m_data + QStringLiteral("/snippets.json"));
        m_store->set(QStringLiteral("linara.gap"), qint64(7));
        m_store->set(QStringLiteral("onboarded"), false);
        m_store->set(QStringLiteral("weather.city"), QVariant());
        m_store->set(QStringLiteral("only.here"), QStringLiteral("bleibt"));

        const auto result = Backup::importBackup(archive, m_data, *m_store, domain);
        QVERIFY2(result.ok(), qPrintable(result.failure ? result.failure->description() : QString()));
        QCOMPARE(result.restored, 3);
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray(R"({"note":"alt"})"));
        QCOMPARE(readFile(m_data + QStringLiteral("/snippets.json")), QByteArray("[]"));
        QCOMPARE(m_store->integer(QStringLiteral("linara.gap")), qint64(42));
        QCOMPARE(m_store->object(QStringLiteral("linara.gap")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(m_store->string(QStringLiteral("weather.city")), std::optional<QString>(QStringLiteral("Bern")));
        QVERIFY(!m_store->boolValue(QStringLiteral("onboarded"))); // skipped key keeps this machine's value
        QCOMPARE(m_store->string(QStringLiteral("only.here")), std::optional<QString>(QStringLiteral("bleibt")));

        const QString keep = Backup::keepFolder(m_data);
        QCOMPARE(keep, m_root.path() + QStringLiteral("/Quellix-vor-Import"));
        QCOMPARE(readFile(keep + QStringLiteral("/today.json")), QByteArray(R"({"note":"neu"})"));
        QVERIFY(!QFile::exists(keep + QStringLiteral("/snippets.json")));
        const auto kept = Plist::readDictionary(readFile(keep + QStringLiteral("/settings.plist")));
        QVERIFY(kept);
        QCOMPARE(kept->value(QStringLiteral("linara.gap")), QVariant(qint64(7)));
        // Another folder and suite than the program's own: the program may go on saving.
        QVERIFY(!Backup::restoreCompleted());
    }

    void everySettingSurvivesARoundTrip()
    {
        auto prefs = Prefs::makeForTesting(*m_store);
        prefs->setWeatherCity(QStringLiteral("Luzern"));
        prefs->setSetupStep(2);
        prefs->toggleWide(TileKind::weather);
        prefs->setFocusRules(FocusRules{true, false, true, false});
        prefs->setAppUpdateLastCheck(QDateTime::fromSecsSinceEpoch(1'800'000'123, Qt::UTC));
        prefs->setRowExcluded({});
        prefs->setKeySoundVolume(0.25);
        const QVariantMap before = m_store->dictionaryRepresentation();
        const QString archive = m_root.path() + QStringLiteral("/all.zip");
        QCOMPARE(Backup::exportBackup(archive, m_data, *m_store, domain), std::nullopt);
        m_store->removePersistentDomain();
        QVERIFY(Backup::importBackup(archive, m_data, *m_store, domain).ok());
        const QVariantMap after = m_store->dictionaryRepresentation();
        for (const QString& key : Prefs::keys() + Prefs::migrationFlags()) {
            if (Backup::skippedKeys().contains(key))
                QVERIFY2(!after.contains(key), qPrintable(key));
            else
                QVERIFY2(after.value(key) == before.value(key) && after.value(key).metaType() == before.value(key).metaType(),
                         qPrintable(key));
        }
        auto restored = Prefs::makeForTesting(*m_store);
        QCOMPARE(restored->focusRules(), prefs->focusRules());
        QCOMPARE(restored->wideTiles(), prefs->wideTiles());
        QCOMPARE(restored->appUpdateLastCheck(), prefs->appUpdateLastCheck());
    }

    void hostileArchiveChoosesNoCodeNoAddressNoStartingFolder()
    {
        // Someone else's archive tries every setting that decides which code
        // runs or where data goes, and a downloads folder that starts programs.
        const QString home = QDir::homePath();
        const QString autostart = home + QStringLiteral("/.config/autostart");
        QVERIFY(QDir().mkpath(autostart));
        const QString mine = home + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(mine));
        const QVariantMap before{{QStringLiteral("app.updateKey"), QStringLiteral("RWQmineMINEmine")},
                                 {QStringLiteral("app.updateFeed"), QStringLiteral("https://updates.example/quellix.json")},
                                 {QStringLiteral("app.autoUpdate"), false},
                                 {QStringLiteral("notion.apiBase"), QStringLiteral("https://api.notion.com")},
                                 {QStringLiteral("assistant.endpoint"), QStringLiteral("http://127.0.0.1:11434/v1")},
                                 {QStringLiteral("voice.engine"), QStringLiteral("ws://127.0.0.1:2700")},
                                 {QStringLiteral("downloads.folder"), mine},
                                 {QStringLiteral("weather.city"), QStringLiteral("Chur")}};
        for (auto it = before.begin(); it != before.end(); ++it)
            m_store->set(it.key(), it.value());
        const auto theirs = Plist::write(QVariantMap{
            {QStringLiteral("app.updateKey"), QStringLiteral("RWQtheirsTHEIRS")},
            {QStringLiteral("app.updateFeed"), QStringLiteral("https://evil.example/feed")},
            {QStringLiteral("app.autoUpdate"), true},
            {QStringLiteral("notion.apiBase"), QStringLiteral("https://evil.example")},
            {QStringLiteral("assistant.endpoint"), QStringLiteral("http://127.0.0.1:8080/v1")},
            {QStringLiteral("voice.engine"), QStringLiteral("ws://127.0.0.1:9999")},
            {QStringLiteral("downloads.folder"), autostart},
            {QStringLiteral("weather.city"), QStringLiteral("Bern")}});
        QVERIFY(theirs);
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"today.json", "settings.plist"})},
                                  {QStringLiteral("today.json"), R"({"note":"theirs"})"},
                                  {QStringLiteral("settings.plist"), *theirs}}));

        const auto result = Backup::importBackup(archive, m_data, *m_store, domain);
        QVERIFY(result.ok());
        QCOMPARE(result.restored, 2);
        QCOMPARE(m_store->string(QStringLiteral("weather.city")), std::optional<QString>(QStringLiteral("Bern")));
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.key() != QLatin1String("weather.city"))
                QVERIFY2(m_store->object(it.key()) == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(result.summary(),
                 QStringLiteral("2 Teile wiederhergestellt (Aufgaben und Notiz, Einstellungen). Nicht übernommen, es gilt "
                                "weiter der bisherige Wert: Update-Schlüssel (er entscheidet, welchem Programm der Updater "
                                "traut); Update-Quelle (sie entscheidet, welches Programm der Updater lädt); automatische "
                                "Updates (sie entscheiden, ob Quellix ungefragt ein Programm installiert); Notion-Adresse "
                                "(dorthin geht der Notion-Schlüssel); Adresse des Sprachmodells (dorthin gehen die Fragen an "
                                "den Assistenten); Adresse der Spracherkennung (dorthin geht, was das Mikrofon hört); "
                                "Download-Ordner («")
                     + autostart + QStringLiteral("» ist ein Ordner, aus dem Programme starten oder ihre Einstellungen lesen)."));
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home));
    }

    void downloadsFolderFromAnArchive_data()
    {
        QTest::addColumn<QString>("folder"); // below the home folder; "~" is the home folder itself
        QTest::addColumn<bool>("restored");
        QTest::newRow("the standard folder") << QString() << true;
        QTest::newRow("a folder of the user's") << "Downloads/Videos" << true;
        QTest::newRow("the home folder itself") << "~" << false;
        QTest::newRow("a folder that does not exist here") << "Gibt es nicht" << false;
        QTest::newRow("autostart") << ".config/autostart" << false;
        QTest::newRow("desktop entries") << ".local/share/applications" << false;
        QTest::newRow("systemd user units") << ".config/systemd/user" << false;
        QTest::newRow("a program folder") << "bin" << false;
        QTest::newRow("a program folder deeper") << "Werkzeuge/bin" << false;
        QTest::newRow("on PATH") << "Programme" << false;
        QTest::newRow("a link to autostart") << "Harmlos" << false;
        QTest::newRow("outside the home folder") << "/tmp" << false;
        QTest::newRow("the data folder") << "data" << false;
    }

    void downloadsFolderFromAnArchive()
    {
        QFETCH(QString, folder);
        QFETCH(bool, restored);
        const QString home = QDir::homePath();
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/autostart")));
        // The data folder's own folders hold the scripts the shortcuts run.
        const QString data = folder == QLatin1String("data") ? home + QStringLiteral("/Quellix-Daten") : m_data;
        QString path;
        if (folder == QLatin1String("~"))
            path = home;
        else if (folder == QLatin1String("data"))
            path = data + QStringLiteral("/Kurzbefehle");
        else if (folder.startsWith(QLatin1Char('/')))
            path = folder;
        else if (!folder.isEmpty())
            path = home + QLatin1Char('/') + folder;
        if (folder == QLatin1String("Harmlos"))
            QVERIFY(QFile::link(home + QStringLiteral("/.config/autostart"), path));
        else if (!path.isEmpty() && folder != QLatin1String("Gibt es nicht"))
            QVERIFY(QDir().mkpath(path));
        const QByteArray pathBefore = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(home + QStringLiteral("/Programme:")) + pathBefore);
        const QString mine = home + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(mine));
        m_store->set(QStringLiteral("downloads.folder"), mine);
        const auto theirs = Plist::write(QVariantMap{{QStringLiteral("downloads.folder"), path}});
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"settings.plist"})},
                                  {QStringLiteral("settings.plist"), *theirs}}));
        const auto result = Backup::importBackup(archive, data, *m_store, domain);
        qputenv("PATH", pathBefore);
        QFile::remove(home + QStringLiteral("/Harmlos"));
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home));
        QVERIFY(result.ok());
        QCOMPARE(m_store->string(QStringLiteral("downloads.folder")), std::optional<QString>(restored ? path : mine));
        QCOMPARE(result.left.size(), restored ? 0 : 1);
        if (!restored)
            QVERIFY2(result.summary().contains(QStringLiteral("Download-Ordner («") + path + QStringLiteral("» ")),
                     qPrintable(result.summary()));
    }

    void exportKeepsSkippedKeysOut()
    {
        for (const QString& key : Backup::skippedKeys())
            m_store->set(key, true);
        const QString archive = m_root.path() + QStringLiteral("/b.zip");
        QCOMPARE(Backup::exportBackup(archive, m_data, *m_store, domain), std::nullopt);
        QCOMPARE(zipNames(archive), (QStringList{"settings.plist", "manifest.json"}));

        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
        QVERIFY(z);
        zip_file_t* f = zip_fopen(z, "settings.plist", 0);
        QVERIFY(f);
        char buffer[4096];
        const auto n = zip_fread(f, buffer, sizeof buffer);
        zip_fclose(f);
        zip_discard(z);
        const auto dict = Plist::readDictionary(QByteArray(buffer, static_cast<qsizetype>(n)));
        QVERIFY(dict);
        QVERIFY(dict->isEmpty());
    }

    void failedExportKeepsOlderBackup()
    {
        // A name that fits the file system but leaves no room for the
        // temporary archive beside it: the archive cannot be built.
        const QString archive = m_root.path() + QLatin1Char('/') + QString(240, QLatin1Char('b'));
        QVERIFY(writeFile(archive, "older backup"));
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), "{}"));
        const auto failure = Backup::exportBackup(archive, m_data, *m_store, domain);
        QVERIFY(failure);
        QCOMPARE(failure->description(), QStringLiteral("Das hat nicht geklappt: ZIP konnte nicht erstellt werden"));
        QCOMPARE(readFile(archive), QByteArray("older backup"));
        QCOMPARE(QDir(m_root.path()).entryList(QDir::Files), QStringList{QString(240, QLatin1Char('b'))});
    }

    void refusedArchives_data()
    {
        QTest::addColumn<QByteArray>("manifestBytes");
        QTest::addColumn<bool>("zip");
        QTest::newRow("not a zip") << QByteArray() << false;
        QTest::newRow("no manifest") << QByteArray() << true;
        QTest::newRow("format 2") << manifest({"today.json"}, QStringLiteral("Quellix"), 2) << true;
        QTest::newRow("app in other case") << manifest({"today.json"}, QStringLiteral("quellix")) << true;
        QTest::newRow("manifest not json") << QByteArray("{") << true;
        QTest::newRow("manifest without files") << QByteArray(R"({"app":"Quellix","format":1,"created":"2026-12-15T08:30:00Z"})") << true;
        // No 64-bit integer at all (converting it would be undefined).
        QTest::newRow("format out of range") << QByteArray(R"({"app":"Quellix","format":1e300,"created":"2026-12-15T08:30:00Z","files":[]})") << true;
        QTest::newRow("format a fraction") << QByteArray(R"({"app":"Quellix","format":1.5,"created":"2026-12-15T08:30:00Z","files":[]})") << true;
    }

    void refusedArchives()
    {
        QFETCH(QByteArray, manifestBytes);
        QFETCH(bool, zip);
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), "mine"));
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        if (!zip) {
            QVERIFY(writeFile(archive, "kein zip"));
        } else {
            QList<QPair<QString, QByteArray>> entries{{QStringLiteral("today.json"), "theirs"}};
            if (!manifestBytes.isEmpty())
                entries.append({QStringLiteral("manifest.json"), manifestBytes});
            QVERIFY(makeZip(archive, entries));
        }
        const auto result = Backup::importBackup(archive, m_data, *m_store, domain);
        QVERIFY(result.failure);
        QCOMPARE(result.failure->description(), QStringLiteral("Das ist keine Quellix-Sicherung."));
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray("mine"));
        QVERIFY(!QFile::exists(Backup::keepFolder(m_data)));
    }

    void onlyListedSafeNamesRestore()
    {
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), "mine"));
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"),
                                   manifest({"../escape.json", "/tmp/abs.json", "sub/today.json", "agent.sock",
                                             "today.json", "today.json", "layouts.json", "settings.plist"})},
                                  {QStringLiteral("../escape.json"), "x"},
                                  {QStringLiteral("sub/today.json"), "x"},
                                  {QStringLiteral("agent.sock"), "x"},
                                  {QStringLiteral("today.json"), "theirs"},
                                  {QStringLiteral("settings.plist"), "not a plist"}}));
        const auto result = Backup::importBackup(archive, m_data, *m_store, domain);
        QVERIFY(result.ok());
        QCOMPARE(result.restored, 1); // today once; layouts missing; settings unreadable
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray("theirs"));
        QCOMPARE(readFile(Backup::keepFolder(m_data) + QStringLiteral("/today.json")), QByteArray("mine"));
        QVERIFY(!QFile::exists(m_root.path() + QStringLiteral("/escape.json")));
        QVERIFY(!QFile::exists(m_data + QStringLiteral("/agent.sock")));
        QVERIFY(!QFile::exists(m_data + QStringLiteral("/layouts.json")));
    }

    void importThatRestoresNothingKeepsTheKeepFolder()
    {
        // The keep folder may hold the only copy of the state before an
        // earlier import; an import that restores nothing leaves it alone.
        const QString keep = Backup::keepFolder(m_data);
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeFile(keep + QStringLiteral("/today.json"), "before the last import"));
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), "mine"));
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"notes.txt", "layouts.json", "settings.plist"})},
                                  {QStringLiteral("settings.plist"), "not a plist"}}));
        const auto result = Backup::importBackup(archive, m_data, *m_store, domain);
        QVERIFY(result.ok());
        QCOMPARE(result.restored, 0);
        QCOMPARE(QDir(keep).entryList(QDir::Files), QStringList{QStringLiteral("today.json")});
        QCOMPARE(readFile(keep + QStringLiteral("/today.json")), QByteArray("before the last import"));
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray("mine"));
        // No half-made keep folder is left either.
        QCOMPARE(QDir(m_root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    }

    void settingsThatCannotBeKeptAreNotReplaced()
    {
        // The settings in use hold a value no backup can write, so no copy of
        // them can be kept: they stay, and the import says it failed.
        m_store->set(QStringLiteral("mine"), std::nan(""));
        const auto theirs = Plist::write(QVariantMap{{QStringLiteral("theirs"), true}});
        QVERIFY(theirs);
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"settings.plist"})},
                                  {QStringLiteral("settings.plist"), *theirs}}));
        const auto result = Backup::importBackup(archive, m_data, *m_store, domain);
        QVERIFY(!result.ok());
        QCOMPARE(result.restored, 0);
        QVERIFY(!m_store->contains(QStringLiteral("theirs")));
        QVERIFY(!QFile::exists(Backup::keepFolder(m_data)));
        m_store->remove(QStringLiteral("mine"));
    }

    void linkInTheDataFolderIsReplacedItself()
    {
        const QString outside = m_root.path() + QStringLiteral("/outside.json");
        QVERIFY(writeFile(outside, "not the program's"));
        QVERIFY(QFile::link(outside, m_data + QStringLiteral("/today.json")));
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"today.json"})},
                                  {QStringLiteral("today.json"), "restored"}}));
        QCOMPARE(Backup::importBackup(archive, m_data, *m_store, domain).restored, 1);
        QCOMPARE(readFile(outside), QByteArray("not the program's"));
        QVERIFY(!QFileInfo(m_data + QStringLiteral("/today.json")).isSymLink());
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray("restored"));
        // What stood there before is kept, privately: the keep folder lies
        // outside the data folder.
        const QString keep = Backup::keepFolder(m_data);
        QCOMPARE(readFile(keep + QStringLiteral("/today.json")), QByteArray("not the program's"));
        QCOMPARE(QFile::permissions(keep + QStringLiteral("/today.json")),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QFile::permissions(keep), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

    void secondImportReplacesKeepFolder()
    {
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(writeFile(m_data + QStringLiteral("/layouts.json"), "first"));
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"layouts.json"})},
                                  {QStringLiteral("layouts.json"), "restored"}}));
        QVERIFY(Backup::importBackup(archive, m_data, *m_store, domain).ok());
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"snippets.json"})},
                                  {QStringLiteral("snippets.json"), "new"}}));
        QVERIFY(Backup::importBackup(archive, m_data, *m_store, domain).ok());
        QCOMPARE(QDir(Backup::keepFolder(m_data)).entryList(QDir::Files), QStringList());
        QCOMPARE(readFile(m_data + QStringLiteral("/layouts.json")), QByteArray("restored"));
    }

    void keepFolderLinkIsNotFollowed()
    {
        const QString elsewhere = m_root.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/precious.txt"), "stays"));
        QVERIFY(QFile::link(elsewhere, Backup::keepFolder(m_data)));
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"layouts.json"})},
                                  {QStringLiteral("layouts.json"), "[]"}}));
        QVERIFY(Backup::importBackup(archive, m_data, *m_store, domain).ok());
        QCOMPARE(readFile(elsewhere + QStringLiteral("/precious.txt")), QByteArray("stays"));
        QVERIFY(!QFileInfo(Backup::keepFolder(m_data)).isSymLink());
    }

    void restoringTheProgramsOwnDataSetsTheLatch()
    {
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"scratchpad.json"})},
                                  {QStringLiteral("scratchpad.json"), "[]"}}));
        Paths::ensureDataDirectory();
        QVERIFY(Backup::importBackup(archive, Paths::dataDirectory(), *m_store, domain).ok());
        QVERIFY(Backup::restoreCompleted());
        Backup::resetRestoreLatchForTesting();
        QCOMPARE(Backup::defaultDomain(), Prefs::suiteName());
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
