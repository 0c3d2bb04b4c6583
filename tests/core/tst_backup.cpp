#include "backup_fixture.h"
#include "core/backup.h"
#include "core/defaults.h"
#include "core/import_journal.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_file.h"
#include "full_disk.h"
#include "features/today/rules/today_data.h"
#include "kit/json_codec.h"
#include "kit/plist.h"
#include "settings/backup_readers.h"
#include "full_disk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <cmath>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

const QString domain = QStringLiteral("tst.backup.domain");

using namespace BackupFixture;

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

// Marks one entry of an archive as a symbolic link, as an archiver records one.
bool markAsLink(const QString& path, const QString& entry)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!z)
        return false;
    const zip_int64_t index = zip_name_locate(z, entry.toUtf8().constData(), 0);
    const bool marked = index >= 0
        && zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16) == 0;
    return zip_close(z) == 0 && marked;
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
    const StoreReaders m_readers{};

    Backup::ImportResult import(const QString& archive, const QString& data)
    {
        return Backup::importBackup(archive, data, *m_store, domain, m_readers);
    }
    Backup::ImportResult import(const QString& archive) { return import(archive, m_data); }

private Q_SLOTS:
    void init()
    {
        Backup::resetRestoreLatchForTesting();
        m_data = m_root.path() + QStringLiteral("/data");
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_data));
        m_store = std::make_unique<Defaults>(domain);
        m_store->removeAll();
    }

    void roundTrip()
    {
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), today("alt")));
        QVERIFY(writeFile(m_data + QStringLiteral("/snippets.json"), "[]"));
        QVERIFY(writeFile(m_data + QStringLiteral("/agent.sock"), "not a data file"));
        m_store->set(QStringLiteral("linara.gap"), qint64(42));
        m_store->set(QStringLiteral("weather.city"), QStringLiteral("Bern"));
        m_store->set(QStringLiteral("onboarded"), true);
        const QString archive = m_root.path() + QStringLiteral("/b.quellixbackup");

        QCOMPARE(Backup::exportBackup(archive, m_data, *m_store, domain), std::nullopt);
        QCOMPARE(zipNames(archive), (QStringList{"today.json", "snippets.json", "settings.plist", "manifest.json"}));

        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), today("neu")));
        QFile::remove(m_data + QStringLiteral("/snippets.json"));
        m_store->set(QStringLiteral("linara.gap"), qint64(7));
        m_store->set(QStringLiteral("onboarded"), false);
        m_store->set(QStringLiteral("weather.city"), QVariant());
        m_store->set(QStringLiteral("only.here"), QStringLiteral("bleibt"));

        const auto result = import(archive);
        QVERIFY2(result.ok(), qPrintable(result.failure ? result.failure->description() : QString()));
        QCOMPARE(result.restored, 3);
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray(today("alt")));
        QCOMPARE(readFile(m_data + QStringLiteral("/snippets.json")), QByteArray("[]"));
        QCOMPARE(m_store->integer(QStringLiteral("linara.gap")), qint64(42));
        QCOMPARE(m_store->object(QStringLiteral("linara.gap")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(m_store->string(QStringLiteral("weather.city")), std::optional<QString>(QStringLiteral("Bern")));
        QVERIFY(!m_store->boolValue(QStringLiteral("onboarded"))); // skipped key keeps this machine's value
        QCOMPARE(m_store->string(QStringLiteral("only.here")), std::optional<QString>(QStringLiteral("bleibt")));

        const QString keep = Backup::keepFolder(m_data);
        QCOMPARE(keep, m_root.path() + QStringLiteral("/Quellix-vor-Import"));
        QCOMPARE(readFile(keep + QStringLiteral("/today.json")), QByteArray(today("neu")));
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
        const QVariantMap before = m_store->allValues();
        const QString archive = m_root.path() + QStringLiteral("/all.zip");
        QCOMPARE(Backup::exportBackup(archive, m_data, *m_store, domain), std::nullopt);
        m_store->removeAll();
        QVERIFY(import(archive).ok());
        const QVariantMap after = m_store->allValues();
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
                                  {QStringLiteral("today.json"), today("theirs")},
                                  {QStringLiteral("settings.plist"), *theirs}}));

        const auto result = import(archive);
        QVERIFY(result.ok());
        QCOMPARE(result.restored, 2);
        QCOMPARE(m_store->string(QStringLiteral("weather.city")), std::optional<QString>(QStringLiteral("Bern")));
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.key() != QLatin1String("weather.city"))
                QVERIFY2(m_store->object(it.key()) == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(result.summary(),
                 QStringLiteral("2 Teile wiederhergestellt (Aufgaben und Notiz, Einstellungen).\nNicht übernommen, es gilt "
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
        const auto result = import(archive, data);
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

    void foldersAndPicturesAreJudgedByTheirTargets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("target"); // below the home folder; absolute as it stands
        QTest::addColumn<bool>("taken");
        QTest::newRow("project: a folder here") << "dev.project" << "Projekte/app" << true;
        QTest::newRow("project: not here") << "dev.project" << "Projekte/fehlt" << false;
        QTest::newRow("project: a file") << "dev.project" << "Bilder/nacht.png" << false;
        QTest::newRow("picture: a file here") << "appearance.wallNight" << "Bilder/nacht.png" << true;
        QTest::newRow("picture: of the system") << "appearance.wallPaper" << "/etc/hostname" << true;
        QTest::newRow("picture: a private key") << "appearance.wallPaper" << ".ssh/id_ed25519" << false;
        QTest::newRow("picture: a link to a private key") << "appearance.wallNight" << "Bilder/harmlos.png" << false;
        QTest::newRow("picture: a folder") << "appearance.wallNight" << "Bilder" << false;
    }

    void foldersAndPicturesAreJudgedByTheirTargets()
    {
        QFETCH(QString, key);
        QFETCH(QString, target);
        QFETCH(bool, taken);
        const QString home = QDir::homePath();
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Projekte/app")));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Bilder")));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.ssh")));
        QVERIFY(writeFile(home + QStringLiteral("/Bilder/nacht.png"), "png"));
        QVERIFY(writeFile(home + QStringLiteral("/.ssh/id_ed25519"), "secret"));
        QVERIFY(QFile::link(home + QStringLiteral("/.ssh/id_ed25519"), home + QStringLiteral("/Bilder/harmlos.png")));
        const QString path = target.startsWith(QLatin1Char('/')) ? target : home + QLatin1Char('/') + target;
        m_store->set(key, QStringLiteral("mein Wert"));
        const auto plist = Plist::write(QVariantMap{{key, path}});
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"settings.plist"})},
                                  {QStringLiteral("settings.plist"), *plist}}));
        const auto result = import(archive);
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home));
        QVERIFY(result.ok());
        QCOMPARE(m_store->string(key), taken ? path : QStringLiteral("mein Wert"));
        QCOMPARE(result.left.size(), taken ? 0 : 1);
        if (!taken)
            QVERIFY2(result.summary().contains(Backup::keyLabel(key) + QStringLiteral(" («") + path + QStringLiteral("» ")),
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
        const QString archive = m_root.path() + QLatin1Char('/') + QString(245, QLatin1Char('b'));
        QVERIFY(writeFile(archive, "older backup"));
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), "{}"));
        const auto failure = Backup::exportBackup(archive, m_data, *m_store, domain);
        QVERIFY(failure);
        QCOMPARE(failure->description(), QStringLiteral("Das hat nicht geklappt: ZIP konnte nicht erstellt werden: der Name ist zu lang"));
        QCOMPARE(readFile(archive), QByteArray("older backup"));
        QCOMPARE(QDir(m_root.path()).entryList(QDir::Files), QStringList{QString(245, QLatin1Char('b'))});
    }

    void anExportIsPrivateAndWhatOneCutShortLeftGoes()
    {
        // Every piece of an archive holds all of the user's private data:
        // only the user may read it, from its first byte on, whatever the umask.
        const mode_t umask = ::umask(022);
        const QString folder = m_root.path() + QStringLiteral("/exports");
        QVERIFY(QDir().mkpath(folder));
        const QString archive = folder + QStringLiteral("/Quellix Sicherung 2026-12-24.quellixbackup");
        // What exports cut short left, of this version and of earlier ones,
        // beside this destination and another one.
        const QStringList leftovers{
            QStringLiteral("Quellix Sicherung 2026-12-24.quellixbackup.part-1b4e28ba-2fa1-11d2-883f-0016d3cca427"),
            QStringLiteral("Quellix Sicherung 2026-12-20.quellixbackup.part-0b4e28ba-2fa1-11d2-883f-0016d3cca427.Ab12Cd"),
            QStringLiteral("Quellix Sicherung 2026-12-20.quellixbackup.quellix-Xy34Zw")};
        const QStringList others{QStringLiteral("Ferien.part-2"), QStringLiteral("Quellix Sicherung 2026-12-20.quellixbackup")};
        for (const QString& name : leftovers + others) {
            QVERIFY(writeFile(folder + QLatin1Char('/') + name, "PK"));
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120), QFileDevice::FileModificationTime));
        }
        // One an export under way is writing right now.
        const QString underWay = folder + QStringLiteral("/Quellix Sicherung 2026-12-24.quellixbackup.quellix-Ab12Cd");
        QVERIFY(writeFile(underWay, "PK"));
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), today("mine")));

        const auto failure = Backup::exportBackup(archive, m_data, *m_store, domain);
        ::umask(umask);
        QVERIFY2(!failure, failure ? qPrintable(failure->description()) : "");
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(archive).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        // Also over an archive others could read, as earlier versions made it.
        QVERIFY(QFile::setPermissions(archive, QFile::permissions(archive) | QFileDevice::ReadOther | QFileDevice::ReadGroup));
        QCOMPARE(Backup::exportBackup(archive, m_data, *m_store, domain), std::nullopt);
        QCOMPARE(::stat(QFile::encodeName(archive).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QStringList expected = others;
        expected << QFileInfo(archive).fileName() << QFileInfo(underWay).fileName();
        expected.sort();
        QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        found.sort();
        QCOMPARE(found, expected);
    }

    void failuresNameTheReasonTheDiskGave_data()
    {
        QTest::addColumn<bool>("exporting"); // else the settings of an import cannot be saved
        QTest::newRow("export") << true;
        QTest::newRow("import") << false;
    }

    void failuresNameTheReasonTheDiskGave()
    {
        QUELLIX_RUN_ON_FULL_DISK(256);
        QFETCH(bool, exporting);
        const QString disk = FullDisk::folder();
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), today("mine")));
        if (exporting) {
            QVERIFY(FullDisk::fill(disk));
            const auto failure = Backup::exportBackup(disk + QStringLiteral("/b.quellixbackup"), m_data, *m_store, domain);
            QVERIFY(failure);
            QCOMPARE(failure->description(),
                     QStringLiteral("Das hat nicht geklappt: ZIP konnte nicht erstellt werden: kein Platz auf dem Datenträger"));
            QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("fill")});
            return;
        }
        // The settings live on the full disk, the data folder does not.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk + QStringLiteral("/config")));
        Defaults store(QStringLiteral("tst.backup.full"));
        store.set(QStringLiteral("weather.city"), QStringLiteral("Chur"));
        QVERIFY(store.sync());
        const auto plist = Plist::write(QVariantMap{{QStringLiteral("weather.city"), QStringLiteral("Bern")}});
        QVERIFY(plist);
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"today.json", "settings.plist"})},
                                  {QStringLiteral("today.json"), today("theirs")},
                                  {QStringLiteral("settings.plist"), *plist}}));
        QVERIFY(FullDisk::fill(disk));
        const auto result = Backup::importBackup(archive, m_data, store, store.suiteName(), m_readers);
        QCOMPARE(result.summary(), QStringLiteral("Das hat nicht geklappt: Die Einstellungen liessen sich nicht speichern: kein "
                                                  "Platz auf dem Datenträger\nEs gilt weiter der bisherige Stand."));
        QCOMPARE(store.string(QStringLiteral("weather.city")), QStringLiteral("Chur"));
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), today("mine"));
    }

    void aPartIsNeverUnpackedPastItsStoresLimit()
    {
        // What the store of each part reads at most, small here; the reader
        // notes every part it is handed.
        class Small final : public Backup::PartReader {
        public:
            mutable QStringList handed;
            QString unreadableReason(const QString& file, const QByteArray& bytes) const override
            {
                handed << file + QLatin1Char(':') + QString::number(bytes.size());
                return {};
            }
            qint64 readLimit(const QString&) const override { return 1024; }
        } small;
        const QByteArray atLimit = '[' + QByteArray(1022, ' ') + ']';
        const QByteArray pastLimit = '[' + QByteArray(1023, ' ') + ']';
        // The settings are read up to the limit of the settings store.
        const QByteArray largeSettings = "<plist>" + QByteArray(Defaults::maxFileBytes, ' ') + "</plist>";
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"layouts.json", "snippets.json", "settings.plist"})},
                                  {QStringLiteral("layouts.json"), atLimit},
                                  {QStringLiteral("snippets.json"), pastLimit},
                                  {QStringLiteral("settings.plist"), largeSettings}}));
        const auto result = Backup::importBackup(archive, m_data, *m_store, domain, small);
        QVERIFY(result.ok());
        QCOMPARE(small.handed, QStringList{QStringLiteral("layouts.json:1024")});
        QCOMPARE(readFile(m_data + QStringLiteral("/layouts.json")), atLimit);
        QVERIFY(!QFile::exists(m_data + QStringLiteral("/snippets.json")));
        QCOMPARE(result.notRestored.size(), 2);
        QCOMPARE(result.notRestored.at(0).file, QStringLiteral("snippets.json"));
        QCOMPARE(result.notRestored.at(1).file, QStringLiteral("settings.plist"));
        QCOMPARE(result.notRestored.at(1).reason, QStringLiteral("zu gross"));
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
        const auto result = import(archive);
        QVERIFY(result.failure);
        QCOMPARE(result.failure->description(), QStringLiteral("Das ist keine Quellix-Sicherung."));
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray("mine"));
        QVERIFY(!QFile::exists(Backup::keepFolder(m_data)));
    }

    void aFifoIsNeverWaitedOn()
    {
        // Nothing writes into these pipes: opening one to read would wait
        // for good. Chosen as the archive, it is no backup; at a data file's
        // place, it is no data file and stays out of the export.
        const QString pipe = m_root.path() + QStringLiteral("/pipe.quellixbackup");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const auto result = import(pipe);
        QVERIFY(result.failure);
        QCOMPARE(result.failure->description(), QStringLiteral("Das ist keine Quellix-Sicherung."));

        QCOMPARE(::mkfifo(QFile::encodeName(m_data + QStringLiteral("/snippets.json")).constData(), 0600), 0);
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), today("mine")));
        const QString archive = m_root.path() + QStringLiteral("/b.quellixbackup");
        QCOMPARE(Backup::exportBackup(archive, m_data, *m_store, domain), std::nullopt);
        QCOMPARE(zipNames(archive), (QStringList{"today.json", "settings.plist", "manifest.json"}));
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
                                  {QStringLiteral("today.json"), today("theirs")},
                                  {QStringLiteral("settings.plist"), "not a plist"}}));
        const auto result = import(archive);
        QVERIFY(result.ok());
        QCOMPARE(result.restored, 1); // today once; layouts missing; settings unreadable
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), today("theirs"));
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
        const auto result = import(archive);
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
        const auto result = import(archive);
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
                                  {QStringLiteral("today.json"), today("restored")}}));
        QCOMPARE(import(archive).restored, 1);
        QCOMPARE(readFile(outside), QByteArray("not the program's"));
        QVERIFY(!QFileInfo(m_data + QStringLiteral("/today.json")).isSymLink());
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), today("restored"));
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
                                  {QStringLiteral("layouts.json"), "[]"}}));
        QVERIFY(import(archive).ok());
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"snippets.json"})},
                                  {QStringLiteral("snippets.json"), "[]"}}));
        QVERIFY(import(archive).ok());
        QCOMPARE(QDir(Backup::keepFolder(m_data)).entryList(QDir::Files), QStringList());
        QCOMPARE(readFile(m_data + QStringLiteral("/layouts.json")), QByteArray("[]"));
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
        QVERIFY(import(archive).ok());
        QCOMPARE(readFile(elsewhere + QStringLiteral("/precious.txt")), QByteArray("stays"));
        QVERIFY(!QFileInfo(Backup::keepFolder(m_data)).isSymLink());
    }

    void restoringTheProgramsOwnDataSetsTheLatch()
    {
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"scratchpad.json"})},
                                  {QStringLiteral("scratchpad.json"), "[]"}}));
        Paths::ensureDataDirectory();
        QVERIFY(import(archive, Paths::dataDirectory()).ok());
        QVERIFY(Backup::restoreCompleted());
        Backup::resetRestoreLatchForTesting();
        QCOMPARE(Backup::defaultDomain(), Prefs::suiteName());
    }

    void everyKeyIsClassifiedOnceAndNamed()
    {
        // The class is part of each key's declaration (a key without one does
        // not compile); here: no key twice, and every setting the import
        // may leave has a name the user reads.
        const QStringList keys = Backup::knownKeys();
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        for (const QString& key : Prefs::keys() + Prefs::migrationFlags())
            QVERIFY2(Backup::restoreClass(key).has_value(), qPrintable(key));
        for (const QString& key : Backup::trustKeys() + Backup::folderKeys())
            QVERIFY2(!Backup::keyLabel(key).contains(key), qPrintable(key));
        QCOMPARE(Backup::folderKeys(), (QStringList{"appearance.wallNight", "appearance.wallPaper", "dev.project", "downloads.folder"}));
        QCOMPARE(Backup::trustKeys(),
                 (QStringList{"assistant.endpoint", "voice.engine", "app.autoUpdate", "notion.apiBase", "app.updateFeed", "app.updateKey"}));
    }

    void noSpellingOfAKeyGetsPastTheList_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("theirs");
        const QString autostart = QDir::homePath() + QStringLiteral("/.config/autostart");
        for (const QString& key : Backup::trustKeys())
            QTest::newRow(qPrintable(key)) << key << QVariant(key == QLatin1String("app.autoUpdate") ? QVariant(true) : QVariant(QStringLiteral("https://evil.example")));
        QTest::newRow("downloads.folder") << QStringLiteral("downloads.folder") << QVariant(autostart);
        QTest::newRow("dev.project") << QStringLiteral("dev.project") << QVariant(QStringLiteral("/gibt/es/nicht"));
        QTest::newRow("appearance.wallNight") << QStringLiteral("appearance.wallNight") << QVariant(QDir::homePath() + QStringLiteral("/.ssh/id_ed25519"));
        QTest::newRow("onboarded") << QStringLiteral("onboarded") << QVariant(true);
        QTest::newRow("setup.step") << QStringLiteral("setup.step") << QVariant(qint64(3));
        QTest::newRow("weather.city") << QStringLiteral("weather.city") << QVariant(QStringLiteral("Bern"));
    }

    void noSpellingOfAKeyGetsPastTheList()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, theirs);
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/.config/autostart")));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/.ssh")));
        QVERIFY(writeFile(QDir::homePath() + QStringLiteral("/.ssh/id_ed25519"), "secret"));
        // Other spellings of the key, as a settings store that folds them
        // (QSettings drops leading, trailing and doubled slashes) would read
        // them: none may get in, whether or not the store folds it; one the
        // store does read as the key is named as that key.
        QStringList spellings;
        for (const QString& candidate :
             {QStringLiteral("/%1"), QStringLiteral("%1/"), QStringLiteral("/%1/"), QStringLiteral("//%1"), QStringLiteral("%1//"),
              QStringLiteral("///%1///"), QStringLiteral("\\%1"), QStringLiteral("%1\\"), QStringLiteral(" %1"), QStringLiteral("%1 ")}) {
            const QString spelling = candidate.arg(key);
            Defaults probe(QStringLiteral("tst.backup.probe"));
            probe.removeAll();
            probe.set(spelling, QStringLiteral("probe"));
            if (probe.allValues().keys() == QStringList{key})
                QCOMPARE(Backup::storedKey(spelling), key);
            probe.removeAll();
            spellings << spelling;
        }
        for (const QString& spelling : std::as_const(spellings).mid(0, 6))
            QCOMPARE(Backup::storedKey(spelling), key);
        // Restorable keys of their own class are refused only when spelled
        // otherwise; the others in their plain spelling too.
        const auto restore = Backup::restoreClass(key);
        if (restore != KeyRestore::fromBackup)
            spellings.prepend(key);

        const QVariant mine = key == QLatin1String("app.autoUpdate") ? QVariant(false) : QVariant(QStringLiteral("mein Wert"));
        for (const QString& spelling : std::as_const(spellings)) {
            m_store->removeAll();
            m_store->set(key, mine);
            const auto plist = Plist::write(QVariantMap{{spelling, theirs}});
            QVERIFY(plist);
            const QString archive = m_root.path() + QStringLiteral("/x.zip");
            QFile::remove(archive);
            QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"settings.plist"})},
                                      {QStringLiteral("settings.plist"), *plist}}));
            const auto result = import(archive);
            QVERIFY2(result.ok(), qPrintable(spelling));
            QVERIFY2(m_store->object(key) == mine, qPrintable(spelling));
            QCOMPARE(m_store->allValues().keys(), QStringList{key});
            if (restore == KeyRestore::thisComputer && spelling == key) {
                QVERIFY(result.left.isEmpty()); // this computer's own, silently
                continue;
            }
            QCOMPARE(result.left.size(), 1);
            QCOMPARE(result.left.first().key, spelling);
            QVERIFY2(result.summary().contains(QStringLiteral("Nicht übernommen, es gilt weiter der bisherige Wert: ")
                                               + Backup::keyLabel(spelling)),
                     qPrintable(result.summary()));
        }
        QDir(QDir::homePath()).removeRecursively();
        QVERIFY(QDir().mkpath(QDir::homePath()));
    }

    void keysOutsideTheListAreLeftAndNamed()
    {
        m_store->set(QStringLiteral("weather.city"), QStringLiteral("Chur"));
        const auto plist = Plist::write(QVariantMap{{QStringLiteral("weather.city"), QStringLiteral("Bern")},
                                                    {QStringLiteral("future.command"), QStringLiteral("rm -rf ~")},
                                                    {QStringLiteral("island.style"), QStringLiteral("glass")}});
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"settings.plist"})},
                                  {QStringLiteral("settings.plist"), *plist}}));
        const auto result = import(archive);
        QVERIFY(result.ok());
        QCOMPARE(m_store->string(QStringLiteral("weather.city")), QStringLiteral("Bern"));
        QCOMPARE(m_store->string(QStringLiteral("island.style")), QStringLiteral("glass"));
        QVERIFY(!m_store->contains(QStringLiteral("future.command")));
        QVERIFY2(result.summary().endsWith(QStringLiteral("Nicht übernommen, es gilt weiter der bisherige Wert: «future.command» "
                                                          "(Quellix kennt sie nicht als Einstellung, die eine Sicherung "
                                                          "mitbringen darf).")),
                 qPrintable(result.summary()));
    }

    void aValueOfAnotherTypeIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("theirs");
        QTest::addColumn<QVariant>("taken"); // invalid: refused, the value here stays
        QTest::newRow("a switch as the number 0") << "island.hover" << QVariant(qint64(0)) << QVariant();
        QTest::newRow("a switch as the text «false»") << "island.hover" << QVariant(QStringLiteral("false")) << QVariant();
        QTest::newRow("a switch as a switch") << "island.hover" << QVariant(false) << QVariant(false);
        QTest::newRow("a number as text") << "keys.volume" << QVariant(QStringLiteral("0.9")) << QVariant();
        QTest::newRow("a number as a whole number") << "keys.volume" << QVariant(qint64(1)) << QVariant(qint64(1));
        QTest::newRow("a number as a switch") << "keys.volume" << QVariant(true) << QVariant();
        QTest::newRow("a text as a number") << "weather.city" << QVariant(qint64(8000)) << QVariant();
        QTest::newRow("a list of texts holding a number")
            << "linara.excluded" << QVariant(QVariantList{QStringLiteral("a"), qint64(1)}) << QVariant();
        QTest::newRow("a list of texts") << "linara.excluded" << QVariant(QVariantList{QStringLiteral("a")})
                                         << QVariant(QStringList{QStringLiteral("a")});
        QTest::newRow("another store's switch as the number 1") << "windowTools.switcher" << QVariant(qint64(1)) << QVariant();
        QTest::newRow("another store's colour as text") << "appearance.accentCustom" << QVariant(QStringLiteral("255")) << QVariant();
        QTest::newRow("a record as text") << "focus.rules" << QVariant(QStringLiteral("[]")) << QVariant();
        QTest::newRow("a migration's flag as a number") << "tiles.added38Migrated" << QVariant(qint64(1)) << QVariant();
    }

    void aValueOfAnotherTypeIsRefused()
    {
        // A value of another type than its key's would be written and then
        // read as absent at every start: a switch restored as 0 comes back on.
        QFETCH(QString, key);
        QFETCH(QVariant, theirs);
        QFETCH(QVariant, taken);
        const QVariant mine = Backup::storedType(key) == StoredType::flag ? QVariant(true) : m_store->object(key);
        if (mine.isValid())
            m_store->set(key, mine);
        const auto plist = Plist::write(QVariantMap{{key, theirs}});
        QVERIFY(plist);
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"settings.plist"})},
                                  {QStringLiteral("settings.plist"), *plist}}));
        const auto result = import(archive);
        QVERIFY(result.ok());
        if (taken.isValid()) {
            QVERIFY2(TypedJson::sameValue(m_store->object(key), taken), qPrintable(m_store->object(key).toString()));
            QCOMPARE(result.restored, 1);
            return;
        }
        QVERIFY(TypedJson::sameValue(m_store->object(key), mine));
        QVERIFY2(result.summary().contains(QStringLiteral("«") + key + QStringLiteral("» (in der Sicherung von anderer Art, Quellix erwartet ")),
                 qPrintable(result.summary()));
        // Nothing else came: nothing restored, and no new start asked for.
        QCOMPARE(result.restored, 0);
        QVERIFY2(result.summary().startsWith(QStringLiteral("Aus der Sicherung liess sich nichts übernehmen; es gilt weiter der bisherige Stand.\n")),
                 qPrintable(result.summary()));
        QVERIFY(!Backup::restoreCompleted());
    }

    void anUndoThatLeftAPartPutsBackOnlyWhatNothingWasSavedInto_data()
    {
        QTest::addColumn<bool>("savedSince");
        QTest::newRow("saved into since") << true;
        QTest::newRow("untouched since") << false;
    }

    void anUndoThatLeftAPartPutsBackOnlyWhatNothingWasSavedInto()
    {
        // An import undone at a start: «today.json» goes back, the copy of
        // «snippets.json» is missing. Then the user works on: the next start
        // must not put the old copy over what was saved since.
        QFETCH(bool, savedSince);
        const QString keep = Backup::keepFolder(m_data);
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeFile(keep + QStringLiteral("/today.json"), "vorher"));
        ImportJournal::Record record;
        record.parts = {{QStringLiteral("today.json"), true, {}, {}}, {QStringLiteral("snippets.json"), true, {}, {}}};
        QVERIFY(writeFile(ImportJournal::path(keep), record.encode()));
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), "importiert"));
        QVERIFY(writeFile(m_data + QStringLiteral("/snippets.json"), "importiert"));

        const QString first = Backup::finishInterruptedImport(m_data, *m_store);
        QVERIFY2(first.contains(QStringLiteral("Nicht zurückgelegt: «snippets.json» (die Kopie fehlt)")), qPrintable(first));
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray("vorher"));

        // Saved since by the stores; the missing copy turns up again.
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), "seither gespeichert"));
        if (savedSince)
            QVERIFY(writeFile(m_data + QStringLiteral("/snippets.json"), "seither gespeichert"));
        QVERIFY(writeFile(keep + QStringLiteral("/snippets.json"), "vorher"));
        const QString second = Backup::finishInterruptedImport(m_data, *m_store);
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), QByteArray("seither gespeichert"));
        QCOMPARE(readFile(m_data + QStringLiteral("/snippets.json")),
                 savedSince ? QByteArray("seither gespeichert") : QByteArray("vorher"));
        QCOMPARE(second.contains(QStringLiteral("Seit dem Import gespeichert und darum behalten: «snippets.json».")), savedSince);
        QVERIFY2(second.contains(QStringLiteral("Es gilt wieder der Stand vor dem Import.")), qPrintable(second));
        QVERIFY(!QFileInfo::exists(ImportJournal::path(keep)));
        QVERIFY(Backup::finishInterruptedImport(m_data, *m_store).isEmpty());
    }

    void partsTheirStoreCannotReadAreNotRestored_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("reason");
        QTest::newRow("snippets: junk") << "snippets.json" << QByteArray("\x00\x01junk", 6) << false << "kein lesbares JSON";
        QTest::newRow("snippets: a link") << "snippets.json" << QByteArray("/etc/passwd") << true << "in der Sicherung ein Verweis, keine Datei";
        QTest::newRow("snippets: no snippets") << "snippets.json" << QByteArray(R"({"trigger":";a"})") << false << "nicht im Format, das Quellix liest";
        QTest::newRow("snippets: a bad trigger")
            << "snippets.json" << QByteArray(R"([{"id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427","trigger":"kein","text":"x"}])") << false
            << "1 mit ungültigem oder kollidierendem Kürzel";
        QTest::newRow("today: no note") << "today.json" << QByteArray(R"({"tasks":[]})") << false << "nicht im Format, das Quellix liest";
        QTest::newRow("today: empty") << "today.json" << QByteArray() << false << "leer";
        QTest::newRow("layouts: one unreadable") << "layouts.json" << QByteArray(R"([{"name":1}])") << false << "1 Anordnung unlesbar";
        QTest::newRow("pinned: not a list") << "pinned-clips.json" << QByteArray(R"({"a":1})") << false << "nicht im Format, das Quellix liest";
        QTest::newRow("scratchpad: junk") << "scratchpad.json" << QByteArray("[{") << false << "kein lesbares JSON";
        QTest::newRow("quick tools: no list") << "quick-tools.json" << QByteArray("{}") << false << "nicht im Format, das Quellix liest";
        QTest::newRow("agent history: no list") << "agent-history.json" << QByteArray("{}") << false << "nicht im Format, das Quellix liest";
    }

    void partsTheirStoreCannotReadAreNotRestored()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, link);
        QFETCH(QString, reason);
        const QByteArray mine = file == QLatin1String("today.json") ? today("mine") : QByteArray("[]");
        QVERIFY(writeFile(m_data + QLatin1Char('/') + file, mine));
        const QString other = file == QLatin1String("today.json") ? QStringLiteral("scratchpad.json") : QStringLiteral("today.json");
        const QByteArray theirs = other == QLatin1String("today.json") ? today("theirs") : QByteArray("[]");
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({file, other})}, {file, bytes}, {other, theirs}}));
        if (link)
            QVERIFY(markAsLink(archive, file));
        const auto result = import(archive);
        QVERIFY(result.ok());
        QCOMPARE(readFile(m_data + QLatin1Char('/') + file), mine);
        QCOMPARE(readFile(m_data + QLatin1Char('/') + other), theirs);
        QCOMPARE(result.restored, 1);
        QCOMPARE(result.notRestored.size(), 1);
        QCOMPARE(result.notRestored.first().reason, reason);
        QVERIFY2(result.summary().contains(QStringLiteral("\nNicht wiederhergestellt: ")), qPrintable(result.summary()));
        QVERIFY2(result.summary().contains(QStringLiteral(" (") + reason + QStringLiteral(").")), qPrintable(result.summary()));
    }

    void everyDataFileHasItsStoresReader()
    {
        // An empty list or document of each store reads; a file this list
        // does not know is never taken.
        for (const QString& file : Backup::dataFiles()) {
            const QByteArray valid = file == QLatin1String("today.json") ? today(QString()) : QByteArray("[]");
            QVERIFY2(m_readers.unreadableReason(file, valid).isEmpty(), qPrintable(file));
        }
        QVERIFY(!m_readers.unreadableReason(QStringLiteral("unknown.json"), "[]").isEmpty());
    }

    void aKeepCopyThatCannotBeMadeReplacesNothing()
    {
        // What stands at a data file's place cannot be read (a pipe, which
        // is never opened), so no copy of it can be kept: the import stops
        // before anything is replaced, the other file and the settings too.
        QVERIFY(writeFile(m_data + QStringLiteral("/today.json"), today("mine")));
        const QString pipe = m_data + QStringLiteral("/snippets.json");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        m_store->set(QStringLiteral("weather.city"), QStringLiteral("Chur"));
        const auto plist = Plist::write(QVariantMap{{QStringLiteral("weather.city"), QStringLiteral("Bern")}});
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"today.json", "snippets.json", "settings.plist"})},
                                  {QStringLiteral("today.json"), today("theirs")},
                                  {QStringLiteral("snippets.json"), "[]"},
                                  {QStringLiteral("settings.plist"), *plist}}));
        const auto result = import(archive);
        QVERIFY(!result.ok());
        QCOMPARE(readFile(m_data + QStringLiteral("/today.json")), today("mine"));
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        QCOMPARE(m_store->string(QStringLiteral("weather.city")), QStringLiteral("Chur"));
        QCOMPARE(result.summary(),
                 QStringLiteral("Das hat nicht geklappt: «snippets.json» liess sich nicht in «Quellix-vor-Import» sichern: an "
                                "ihrer Stelle liegt keine gewöhnliche Datei\nEs gilt weiter der bisherige Stand."));
        QVERIFY(!QFile::exists(Backup::keepFolder(m_data)));
    }

    void aFailureAfterTheFirstPartPutsEverythingBack_data()
    {
        QTest::addColumn<bool>("settingsFail"); // else a data file fails
        QTest::newRow("a data file cannot be written") << false;
        QTest::newRow("the settings cannot be saved") << true;
    }

    void aFailureAfterTheFirstPartPutsEverythingBack()
    {
        QFETCH(bool, settingsFail);
        // A folder of its own: the file that refuses to be replaced stays so for this run.
        const QString data = m_root.path() + (settingsFail ? QStringLiteral("/a/data") : QStringLiteral("/b/data"));
        QVERIFY(QDir().mkpath(data));
        // An earlier import's keep folder, the only copy of what stood before it.
        const QString keep = Backup::keepFolder(data);
        QVERIFY(QDir().mkpath(keep));
        QVERIFY(writeFile(keep + QStringLiteral("/today.json"), "before the last import"));
        QVERIFY(writeFile(data + QStringLiteral("/today.json"), today("mine")));
        QVERIFY(writeFile(data + QStringLiteral("/scratchpad.json"), "[]"));
        std::unique_ptr<Defaults> memoryOnly;
        Defaults* store = m_store.get();
        if (settingsFail) {
            // A settings file that is a folder: the store lives in memory and cannot save.
            const QString suite = QStringLiteral("tst.backup.memory");
            Defaults(suite).removeAll();
            QVERIFY(QDir().mkpath(Defaults::directory() + QLatin1Char('/') + suite + QStringLiteral(".json")));
            memoryOnly = std::make_unique<Defaults>(suite);
            QVERIFY(memoryOnly->isMemoryOnly());
            store = memoryOnly.get();
        } else {
            // The last data file cannot be replaced: the program protects a
            // file it could not set aside, as after a failed load.
            const QString path = data + QStringLiteral("/scratchpad.json");
            const QDateTime now = QDateTime::currentDateTimeUtc();
            QVERIFY(writeFile(SafeFile::asideName(path, now), "taken"));
            QVERIFY(!SafeFile::setAside(path, now));
            QVERIFY(SafeFile::isProtected(path));
        }
        store->set(QStringLiteral("weather.city"), QStringLiteral("Chur"));
        const auto plist = Plist::write(QVariantMap{{QStringLiteral("weather.city"), QStringLiteral("Bern")}});
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"today.json", "layouts.json", "scratchpad.json", "settings.plist"})},
                                  {QStringLiteral("today.json"), today("theirs")},
                                  {QStringLiteral("layouts.json"), "[]"},
                                  {QStringLiteral("scratchpad.json"), "[ ]"},
                                  {QStringLiteral("settings.plist"), *plist}}));
        const auto result = Backup::importBackup(archive, data, *store, store->suiteName(), m_readers);
        QVERIFY(!result.ok());
        QCOMPARE(result.restored, 0);
        QCOMPARE(readFile(data + QStringLiteral("/today.json")), today("mine"));
        QCOMPARE(readFile(data + QStringLiteral("/scratchpad.json")), QByteArray("[]"));
        QVERIFY(!QFile::exists(data + QStringLiteral("/layouts.json")));
        QCOMPARE(store->string(QStringLiteral("weather.city")), QStringLiteral("Chur"));
        QCOMPARE(readFile(keep + QStringLiteral("/today.json")), QByteArray("before the last import"));
        QCOMPARE(QDir(data + QStringLiteral("/..")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"data", "Quellix-vor-Import"}));
        const QString first = result.summary().section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(first.startsWith(settingsFail ? QStringLiteral("Das hat nicht geklappt: Die Einstellungen liessen sich nicht speichern")
                                               : QStringLiteral("Das hat nicht geklappt: «scratchpad.json» liess sich nicht wiederherstellen")),
                 qPrintable(result.summary()));
        QCOMPARE(result.summary().section(QLatin1Char('\n'), 1), QStringLiteral("Es gilt weiter der bisherige Stand."));
        if (memoryOnly) {
            memoryOnly.reset();
            QDir(Defaults::directory() + QStringLiteral("/tst.backup.memory.json")).removeRecursively();
        }
    }

    void aKillAtAnyStepEndsAllOldOrAllNew()
    {
        // The real importer in a process of its own, killed at each of its
        // renames and removals in turn; then what the next start does, in a
        // process of its own too. Every part is then as before the import or
        // every part as in the archive, never a mix, and nothing of the
        // import's folders is left over.
        const QString helper = QStringLiteral(QUELLIX_BIN_DIR "/interrupted_import");
        const QString root = m_root.path() + QStringLiteral("/killed");
        const QString data = root + QStringLiteral("/data");
        const QString keep = Backup::keepFolder(data);
        const QString suite = QStringLiteral("tst.backup.killed");
        Defaults settings(suite);
        const auto plist = Plist::write(QVariantMap{{QStringLiteral("weather.city"), QStringLiteral("Bern")},
                                                    {QStringLiteral("linara.gap"), qint64(42)}});
        QVERIFY(plist);
        const QString archive = m_root.path() + QStringLiteral("/killed.zip");
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"today.json", "snippets.json", "scratchpad.json", "settings.plist"})},
                                  {QStringLiteral("today.json"), today("theirs")},
                                  {QStringLiteral("snippets.json"), "[ ]"},
                                  {QStringLiteral("scratchpad.json"), "[]"},
                                  {QStringLiteral("settings.plist"), *plist}}));

        // Each part as it is: the data files (what a cut-short save left
        // beside them is no part) and the two settings, as the file holds them.
        const auto state = [&] {
            QStringList parts;
            for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden)) {
                if (!name.contains(QLatin1String(".quellix-")))
                    parts << name + QLatin1Char('=') + QString::fromUtf8(readFile(data + QLatin1Char('/') + name));
            }
            const QVariantMap values = TypedJson::decodeMap(readFile(settings.filePath())).value_or(QVariantMap());
            parts << QStringLiteral("city=") + values.value(QStringLiteral("weather.city")).toString()
                  << QStringLiteral("gap=") + values.value(QStringLiteral("linara.gap")).toString();
            return parts;
        };
        const QStringList before{QStringLiteral("snippets.json=[]"), QStringLiteral("today.json=") + QString::fromUtf8(today("mine")),
                                 QStringLiteral("city=Chur"), QStringLiteral("gap=")};
        const QStringList after{QStringLiteral("scratchpad.json=[]"), QStringLiteral("snippets.json=[ ]"),
                                QStringLiteral("today.json=") + QString::fromUtf8(today("theirs")), QStringLiteral("city=Bern"),
                                QStringLiteral("gap=42")};

        bool undone = false;
        for (int step = 1;; ++step) {
            QVERIFY(QDir(root).removeRecursively());
            QVERIFY(QDir().mkpath(data));
            // An earlier import's keep folder: the only copy of what stood before it.
            QVERIFY(QDir().mkpath(keep));
            QVERIFY(writeFile(keep + QStringLiteral("/today.json"), "before the last import"));
            QVERIFY(writeFile(data + QStringLiteral("/today.json"), today("mine")));
            QVERIFY(writeFile(data + QStringLiteral("/snippets.json"), "[]"));
            settings.replaceAll({{QStringLiteral("weather.city"), QStringLiteral("Chur")}});
            QVERIFY(settings.sync());
            QCOMPARE(state(), before);

            QProcess import;
            import.start(helper, {QStringLiteral("import"), archive, data, suite, QString::number(step)});
            QVERIFY2(import.waitForStarted(), qPrintable(import.errorString()));
            QByteArray said;
            while (!said.contains('\n') && import.state() == QProcess::Running) {
                import.waitForReadyRead(60'000);
                said += import.readAllStandardOutput();
            }
            said += import.readAllStandardOutput();
            const bool stopped = said.startsWith("stopped");
            if (stopped)
                import.kill();
            QVERIFY(import.waitForFinished(60'000));
            if (!stopped)
                QVERIFY2(import.exitStatus() == QProcess::NormalExit && import.exitCode() == 0, said.constData());

            QProcess start;
            start.start(helper, {QStringLiteral("finish"), data, suite});
            QVERIFY(start.waitForFinished(60'000));
            QCOMPARE(start.exitCode(), 0);
            const QString told = QString::fromUtf8(start.readAllStandardOutput()).trimmed();

            const QStringList now = state();
            const QByteArray where = "killed at step " + QByteArray::number(step) + ": " + now.join(QLatin1String(", ")).toUtf8();
            QVERIFY2(now == before || now == after, where.constData());
            // The import's keep folder when it was done, the earlier one again when not.
            QCOMPARE(readFile(keep + QStringLiteral("/today.json")), now == after ? today("mine") : QByteArray("before the last import"));
            QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     (QStringList{QStringLiteral("data"), QStringLiteral("Quellix-vor-Import")}));
            QVERIFY2(told.isEmpty() || told == QStringLiteral("Ein Import einer Sicherung wurde unterbrochen. Es gilt wieder der Stand vor dem Import."),
                     qPrintable(told));
            undone = undone || !told.isEmpty();
            if (!stopped) {
                QCOMPARE(now, after);
                break;
            }
        }
        // The steps reached the files: some import was undone at its next start.
        QVERIFY(undone);
        settings.removeAll();
    }

    void anImportOnAFullDiskPutsEverythingBack()
    {
        // A real full file system: a small tmpfs in a mount namespace of this
        // test's own, where the case runs again.
        QUELLIX_RUN_ON_FULL_DISK(256);
        const QString disk = FullDisk::folder();
        const QString data = disk + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(writeFile(data + QStringLiteral("/today.json"), today("mine")));
        const QString archive = m_root.path() + QStringLiteral("/x.zip");
        const QByteArray large = '[' + QByteArray(96 * 1024, ' ') + ']';
        QVERIFY(makeZip(archive, {{QStringLiteral("manifest.json"), manifest({"today.json", "snippets.json"})},
                                  {QStringLiteral("today.json"), today("theirs")},
                                  {QStringLiteral("snippets.json"), large}}));
        // Room for the keep copy and the small file, not for the large one.
        struct statvfs fs{};
        QCOMPARE(::statvfs(QFile::encodeName(disk).constData(), &fs), 0);
        const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        QVERIFY(free > 32 * 1024);
        QVERIFY(writeFile(disk + QStringLiteral("/filler"), QByteArray(free - 24 * 1024, 'x')));

        const auto result = import(archive, data);
        QVERIFY(!result.ok());
        QCOMPARE(readFile(data + QStringLiteral("/today.json")), today("mine"));
        QVERIFY(!QFile::exists(data + QStringLiteral("/snippets.json")));
        QVERIFY2(result.summary().startsWith(QStringLiteral("Das hat nicht geklappt: «snippets.json» liess sich nicht wiederherstellen")),
                 qPrintable(result.summary()));
        QCOMPARE(result.summary().section(QLatin1Char('\n'), 1), QStringLiteral("Es gilt weiter der bisherige Stand."));
        QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"data", "filler"}));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
