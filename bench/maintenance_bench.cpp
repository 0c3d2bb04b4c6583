// The maintenance tools against what a user would run instead; never part
// of the tests.
//
// 1. Measuring a cache folder of 60,000 files in 2,000 folders (the
//    cleaner's inspect) against `du -s -l --block-size=1` on the same
//    folder, both warm; the bytes must agree. du's start, measured on an
//    empty folder, is subtracted.
// 2. Reading `brew info --json=v2 --installed` of 3,000 formulae and 500
//    casks into packages against `jq empty` reading the same document (it
//    parses all of it and prints nothing, as the program only reads); jq's
//    start, measured on "{}", is subtracted.
// Prints medians and ratios (ours / theirs: below 1 is faster).

#include "bench_process.h"
#include "features/maintenance/rules/brew_package.h"
#include "features/maintenance/service/maintenance_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

/// Standard output of a tool and its wall time in milliseconds.
std::pair<QByteArray, double> timed(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    const auto start = Bench::Clock::now();
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        Bench::sideFailed(program.toStdString(), "exit code " + std::to_string(p.exitCode()));
    return {p.readAllStandardOutput(), Bench::msSince(start)};
}

void measuring()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("cache"));
    for (int d = 0; d < 2000; ++d) {
        const QString folder = root + QStringLiteral("/d%1/sub").arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < 30; ++f) {
            QFile file(folder + QStringLiteral("/f%1.bin").arg(f));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(100 + (d * 31 + f * 17) % 9000, 'x'));
        }
    }
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    std::vector<double> ours, du, duStart;
    qint64 ourBytes = 0, duBytes = 0;
    (void)MaintenanceFiles::inspect(root); // warm the caches for both
    for (int round = 0; round < 7; ++round) {
        const auto start = Bench::Clock::now();
        const auto file = MaintenanceFiles::inspect(root);
        ours.push_back(Bench::msSince(start));
        ourBytes = file ? file->bytes : -1;
        const auto [out, ms] = timed(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-l"),
                                                            QStringLiteral("--block-size=1"), root});
        du.push_back(ms);
        duBytes = out.split('\t').value(0).trimmed().toLongLong();
        duStart.push_back(timed(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-l"), QStringLiteral("--block-size=1"),
                                                       dir.filePath(QStringLiteral("empty"))})
                              .second);
    }
    const double theirs = Bench::median(du) - Bench::median(duStart);
    std::printf("measuring 60,000 files: ours %.1f ms, du -s -l %.1f ms (its start, %.1f ms, subtracted); bytes %s (%lld, %lld)\n",
                Bench::median(ours), theirs, Bench::median(duStart), ourBytes == duBytes ? "equal" : "DIFFER",
                static_cast<long long>(ourBytes), static_cast<long long>(duBytes));
    if (ourBytes != duBytes)
        Bench::sideFailed("measuring", "the sides count different bytes");
    if (Bench::ratiosValid())
        std::printf("  ratio ours / du: %.2f (goal <= 1.3)\n", Bench::median(ours) / theirs);
}

void brewJson()
{
    QJsonArray formulae, casks;
    for (int i = 0; i < 3000; ++i)
        formulae.append(QJsonObject{
            {QStringLiteral("name"), QStringLiteral("formula%1").arg(i)},
            {QStringLiteral("full_name"), QStringLiteral("formula%1").arg(i)},
            {QStringLiteral("desc"), QStringLiteral("A tool that does thing number %1 well").arg(i)},
            {QStringLiteral("homepage"), QStringLiteral("https://example.org/formula%1").arg(i)},
            {QStringLiteral("versions"), QJsonObject{{QStringLiteral("stable"), QStringLiteral("1.%1.0").arg(i % 40)},
                                                     {QStringLiteral("head"), QJsonValue::Null}}},
            {QStringLiteral("installed"), QJsonArray{QJsonObject{{QStringLiteral("version"), QStringLiteral("1.%1.0").arg(i % 37)},
                                                                 {QStringLiteral("installed_as_dependency"), i % 3 == 0}}}},
            {QStringLiteral("dependencies"), QJsonArray{QStringLiteral("openssl@3"), QStringLiteral("zlib")}}});
    for (int i = 0; i < 500; ++i)
        casks.append(QJsonObject{{QStringLiteral("token"), QStringLiteral("cask%1").arg(i)},
                                 {QStringLiteral("name"), QJsonArray{QStringLiteral("Cask %1").arg(i)}},
                                 {QStringLiteral("homepage"), QStringLiteral("https://example.org/cask%1").arg(i)},
                                 {QStringLiteral("version"), QStringLiteral("2.%1").arg(i)},
                                 {QStringLiteral("installed"), QStringLiteral("2.%1").arg(i % 7)}});
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("formulae"), formulae}, {QStringLiteral("casks"), casks}}).toJson();
    const QString text = QString::fromUtf8(json);
    std::vector<double> ours, jq, jqStart;
    qsizetype packages = 0;
    for (int round = 0; round < 7; ++round) {
        const auto start = Bench::Clock::now();
        packages = BrewParsing::parseInfo(text).size();
        ours.push_back(Bench::msSince(start));
        jq.push_back(timed(QStringLiteral("jq"), {QStringLiteral("empty")}, json).second);
        jqStart.push_back(timed(QStringLiteral("jq"), {QStringLiteral("empty")}, "{}").second);
    }
    const double theirs = Bench::median(jq) - Bench::median(jqStart);
    std::printf("brew info JSON, %.1f MB, %lld packages: ours %.1f ms, jq empty %.1f ms (its start, %.1f ms, subtracted)\n",
                double(json.size()) / 1e6, static_cast<long long>(packages), Bench::median(ours), theirs, Bench::median(jqStart));
    if (packages != 3500)
        Bench::sideFailed("brew info JSON ours", "read " + std::to_string(packages) + " of 3500 packages");
    if (Bench::ratiosValid())
        std::printf("  ratio ours / jq: %.2f (goal <= 1)\n", Bench::median(ours) / theirs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    measuring();
    brewJson();
    return Bench::exitStatus();
}
