#include "diagnostics/self_test.h"
#include "diagnostics/self_test_groups.h"

#include "core/backup.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "core/zip_archive.h"
#include "features/today/rules/today_data.h"
#include "kit/json_codec.h"
#include "settings/backup_readers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace SelfTest {

namespace {

bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QByteArray todayWithNote(const QString& note)
{
    TodayData data;
    data.note = note;
    return jsonFileBytes(JsonCodec<TodayData>::encode(data));
}

} // namespace

void backup()
{
    // A suite of its own, never the run's settings or the user's.
    const QString domain = QStringLiteral("ch.tarnwick.quellix.selftest");
    Defaults suite(domain);
    suite.replaceAll({});
    suite.set(QStringLiteral("linara.gap"), qint64(42));
    const QString updateKey = QStringLiteral("app.updateKey");
    suite.set(updateKey, QStringLiteral("RWQaus-der-Sicherung"));

    const QDir data(Paths::dataDirectory());
    const QString source = data.filePath(QStringLiteral("backup-src"));
    QDir(source).removeRecursively();
    QDir().mkpath(source);
    const QString today = source + QStringLiteral("/today.json");
    writeText(today, todayWithNote(QStringLiteral("alt")));
    const QString archive = data.filePath(QStringLiteral("test.quellixbackup"));

    std::optional<Backup::Failure> failure = Backup::exportBackup(archive, source, suite, domain);
    if (!failure) {
        check(QStringLiteral("Sicherung: Datei erstellt"), QFile::exists(archive));
        if (!writeText(today, todayWithNote(QStringLiteral("neu"))))
            failure = Backup::Failure{Backup::Failure::Kind::failed, QStringLiteral("today.json liess sich nicht schreiben")};
    }
    if (!failure) {
        suite.set(QStringLiteral("linara.gap"), qint64(7));
        suite.set(updateKey, QStringLiteral("RWQdieses-Computers"));
        const StoreReaders readers;
        const auto result = Backup::importBackup(archive, source, suite, domain, readers);
        failure = result.failure;
        if (!failure) {
            const QString restored = readText(today);
            check(QStringLiteral("Sicherung: Import stellt Daten und Einstellungen wieder her"),
                  result.restored == 2 && restored.contains(QStringLiteral("alt"))
                      && suite.integer(QStringLiteral("linara.gap")) == 42,
                  restored);
            const QString kept = readText(Backup::keepFolder(source) + QStringLiteral("/today.json"));
            check(QStringLiteral("Sicherung: alter Stand bleibt erhalten"), kept.contains(QStringLiteral("neu")));
            check(QStringLiteral("Sicherung: Import lässt den Update-Schlüssel dieses Computers und sagt es"),
                  suite.string(updateKey) == QStringLiteral("RWQdieses-Computers")
                      && result.summary().contains(QStringLiteral("Update-Schlüssel")),
                  result.summary());
        }
    }
    if (failure)
        check(QStringLiteral("Sicherung"), false, failure->description());

    const QString junk = data.filePath(QStringLiteral("junk.zip"));
    writeText(junk, "kein zip");
    const StoreReaders readers;
    check(QStringLiteral("Sicherung: fremde Datei wird abgelehnt"),
          !Backup::importBackup(junk, source, suite, domain, readers).ok());


    // A part its store could not read replaces nothing and is named.
    const QString snippets = source + QStringLiteral("/snippets.json");
    writeText(snippets, "[]");
    const QString foreign = data.filePath(QStringLiteral("foreign.quellixbackup"));
    QFile::remove(foreign);
    const Backup::Manifest listing{QStringLiteral("Quellix"), 1, QDateTime::currentDateTimeUtc(), {QStringLiteral("snippets.json")}};
    const QByteArray listed = QJsonDocument(listing.toJson().toObject()).toJson(QJsonDocument::Compact);
    if (ZipArchive::write(foreign, {{QStringLiteral("manifest.json"), listed}, {QStringLiteral("snippets.json"), "kein JSON"}},
                          QDateTime::currentDateTimeUtc())) {
        const auto result = Backup::importBackup(foreign, source, suite, domain, readers);
        check(QStringLiteral("Sicherung: unlesbarer Teil wird nicht wiederhergestellt und genannt"),
              result.ok() && result.restored == 0 && readText(snippets) == QStringLiteral("[]")
                  && result.summary().contains(QStringLiteral("Nicht wiederhergestellt: Textbausteine")),
              result.summary());
    } else {
        check(QStringLiteral("Sicherung: unlesbarer Teil wird nicht wiederhergestellt und genannt"), false,
              QStringLiteral("ZIP konnte nicht erstellt werden"));
    }

    suite.removeAll();
}

} // namespace SelfTest
