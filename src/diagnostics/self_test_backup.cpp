#include "diagnostics/self_test.h"

#include "core/backup.h"
#include "core/defaults.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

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

} // namespace

void backup()
{
    // A suite of its own, never the run's settings or the user's.
    const QString domain = QStringLiteral("ch.tarnwick.quellix.selftest");
    Defaults suite(domain);
    suite.setPersistentDomain({});
    suite.set(QStringLiteral("linara.gap"), qint64(42));
    const QString updateKey = QStringLiteral("app.updateKey");
    suite.set(updateKey, QStringLiteral("RWQaus-der-Sicherung"));

    const QDir data(Paths::dataDirectory());
    const QString source = data.filePath(QStringLiteral("backup-src"));
    QDir(source).removeRecursively();
    QDir().mkpath(source);
    const QString today = source + QStringLiteral("/today.json");
    writeText(today, R"({"note":"alt"})");
    const QString archive = data.filePath(QStringLiteral("test.quellixbackup"));

    std::optional<Backup::Failure> failure = Backup::exportBackup(archive, source, suite, domain);
    if (!failure) {
        check(QStringLiteral("Sicherung: Datei erstellt"), QFile::exists(archive));
        if (!writeText(today, R"({"note":"neu"})"))
            failure = Backup::Failure{Backup::Failure::Kind::failed, QStringLiteral("today.json liess sich nicht schreiben")};
    }
    if (!failure) {
        suite.set(QStringLiteral("linara.gap"), qint64(7));
        suite.set(updateKey, QStringLiteral("RWQdieses-Computers"));
        const auto result = Backup::importBackup(archive, source, suite, domain);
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
    check(QStringLiteral("Sicherung: fremde Datei wird abgelehnt"), !Backup::importBackup(junk, source, suite, domain).ok());

    suite.removePersistentDomain();
}

} // namespace SelfTest
