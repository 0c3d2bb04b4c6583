// Importing a small archive whose every data file unpacks to far more than
// its store reads: the peak memory (maximum resident set) and the wall time
// of the import, each in a fresh process, beside the same process that only
// opens the archive. The import refuses every part as too large; what it
// may hold meanwhile is one part up to its store's limit.
//
//     backup_bomb_bench [rounds] [megabytes per part]   (default 3 rounds, 200 MB)

#include "core/backup.h"
#include "core/defaults.h"
#include "core/zip_archive.h"
#include "settings/backup_readers.h"

#include "bench_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

struct Run {
    double ms = 0;
    double peakMb = 0;
    int status = -1;
};

/// The bench itself as a child: "import" or "open" on the archive.
Run child(const std::string& mode, const QString& archive, const QString& data)
{
    const auto start = Bench::Clock::now();
    const pid_t pid = Bench::spawn({QCoreApplication::applicationFilePath().toStdString(), "--child", mode,
                                    archive.toStdString(), data.toStdString()});
    Run run;
    if (pid < 0)
        return run;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.ms = Bench::msSince(start);
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/// The archive: every data file a JSON list of `megabytes` of blanks.
int makeArchive(const QString& archive, qint64 megabytes)
{
    const QByteArray part = '[' + QByteArray(megabytes * 1024 * 1024, ' ') + ']';
    QList<ZipArchive::Entry> entries;
    for (const QString& name : Backup::dataFiles())
        entries.append({name, part});
    const Backup::Manifest manifest{QStringLiteral("Quellix"), 1, QDateTime::currentDateTimeUtc(), Backup::dataFiles()};
    entries.append({QStringLiteral("manifest.json"), QJsonDocument(manifest.toJson().toObject()).toJson()});
    return ZipArchive::write(archive, entries, QDateTime::currentDateTimeUtc()) ? 0 : 1;
}

int runChild(const QStringList& args)
{
    const QString& mode = args.at(2);
    const QString& archive = args.at(3);
    if (mode == QLatin1String("make"))
        return makeArchive(archive, args.at(4).toLongLong());
    if (mode == QLatin1String("open")) {
        const ZipArchive::Reader zip(archive);
        return zip.isOpen() ? 0 : 1;
    }
    Defaults settings(QStringLiteral("bench.backup.bomb"));
    const StoreReaders readers;
    const Backup::ImportResult result = Backup::importBackup(archive, args.at(4), settings, settings.suiteName(), readers);
    // Every part is refused, nothing is replaced.
    return result.ok() && result.restored == 0 && result.notRestored.size() == Backup::dataFiles().size() ? 0 : 1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
        return runChild(args);
    const int rounds = args.size() > 1 ? args.at(1).toInt() : 3;
    const qint64 megabytes = args.size() > 2 ? args.at(2).toLongLong() : 200;

    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    const QString data = scratch.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    const QString archive = scratch.filePath(QStringLiteral("bomb.quellixbackup"));
    // Made in a process of its own: the peak of this one is where every
    // child it starts begins.
    if (child("make", archive, QString::number(megabytes)).status != 0) {
        std::fputs("the archive could not be written\n", stderr);
        return 1;
    }
    std::printf("archive %.1f MB, unpacking to %lld MB in %lld parts\n", double(QFileInfo(archive).size()) / 1e6,
                (long long)(megabytes * Backup::dataFiles().size()), (long long)Backup::dataFiles().size());

    std::vector<double> importMs, importMb, openMs, openMb;
    for (int round = 0; round < rounds; ++round) {
        const Run opened = child("open", archive, data);
        const Run imported = child("import", archive, data);
        if (imported.status != 0)
            Bench::sideFailed("round " + std::to_string(round + 1) + " import",
                              "did not refuse every part (status " + std::to_string(imported.status) + ")");
        if (opened.status != 0)
            Bench::sideFailed("round " + std::to_string(round + 1) + " open only",
                              "status " + std::to_string(opened.status));
        openMs.push_back(opened.ms);
        openMb.push_back(opened.peakMb);
        importMs.push_back(imported.ms);
        importMb.push_back(imported.peakMb);
        std::printf("round %d: import %.0f ms, %.0f MB peak; open only %.0f ms, %.0f MB peak\n", round + 1, imported.ms,
                    imported.peakMb, opened.ms, opened.peakMb);
    }
    std::printf("median: import %.0f ms, %.0f MB peak\n", median(importMs), median(importMb));
    if (Bench::ratiosValid())
        std::printf("  %.1f× the open-only process's peak\n", median(importMb) / std::max(1.0, median(openMb)));
    return Bench::exitStatus();
}
