// Keystroke to the command bar's first files, against what one would type
// in a terminal for the same list: plocate for the name, the matches' times
// by stat, newest first, the first 20 (`plocate -i -b … | xargs stat | sort
// | head`), on the same database of a generated home folder. Both print the
// same 20 paths in the same order (checked). Each side's start is its run
// for a name that nothing has (one plocate process for the command search;
// the pipeline's processes for the other) and is taken off. Interleaved
// rounds, medians and the ratio; never part of the tests. Needs plocate and
// updatedb.
//
//     file_search_bench [files]      (default 100000)

#include "bench_process.h"
#include "features/systemtools/command_search.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Bench::median;

const char* words[] = {"bericht", "foto", "notiz", "projekt", "liste", "brief", "entwurf", "tabelle", "vortrag", "skizze"};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    if (QStandardPaths::findExecutable(QStringLiteral("plocate")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("updatedb")).isEmpty()) {
        std::fprintf(stderr, "file_search_bench needs plocate and updatedb\n");
        return 2;
    }
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home/anna"));
    std::printf("making %d files ...\n", files);
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/ordner-%2/teil-%3").arg(home).arg(i % 97).arg(i % 13);
        if (i < 97 * 13)
            QDir().mkpath(folder);
        // About one file in a thousand is a "rechnung".
        const QString name = i % 1000 == 7 ? QStringLiteral("rechnung-%1.pdf").arg(i)
                                           : QStringLiteral("%1-%2.txt").arg(QLatin1String(words[i % 10])).arg(i);
        QFile(folder + u'/' + name).open(QIODevice::WriteOnly);
    }
    const QString database = root.filePath(QStringLiteral("plocate.db"));
    QProcess::execute(QStringLiteral("updatedb"), {QStringLiteral("--require-visibility"), QStringLiteral("0"), QStringLiteral("--database-root"),
                                                   root.path(), QStringLiteral("--output"), database});

    // Every invoice its own modification time, a second apart, so that
    // "newest first" is one order.
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 7, n = 0; i < files; i += 1000, ++n) {
        QFile f(QStringLiteral("%1/ordner-%2/teil-%3/rechnung-%4.pdf").arg(home).arg(i % 97).arg(i % 13).arg(i));
        f.open(QIODevice::ReadWrite);
        f.setFileTime(base.addSecs(n * 7 % 101), QFileDevice::FileModificationTime);
    }

    const int runs = 21;
    CommandSearch search(nullptr, home, database, [](const QUrl&) { return true; }, {});
    const auto ours = [&](const QString& text, QStringList& paths) {
        QEventLoop loop;
        const auto connection = QObject::connect(&search, &CommandSearch::changed, &loop, [&] {
            if (!search.working())
                loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        search.search(text);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (search.working())
            loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (search.working())
            Bench::sideFailed("command search", "not done within 10 s");
        QObject::disconnect(connection);
        paths.clear();
        for (const CommandSearch::FileResult& f : search.files())
            paths << f.path;
        search.stop();
        return ms;
    };
    // The same limit of candidates as the command search's plocate call.
    const auto pipeline = [&](const QString& text, QStringList& paths) {
        const QString command = QStringLiteral(
            "plocate -i -b -l 400 -d \"$1\" -- \"$2\" | xargs -d '\\n' stat -c '%.9Y %n' 2>/dev/null | sort -rn -s -k1,1 "
            "| head -n 20 | cut -d ' ' -f 2-");
        QElapsedTimer clock;
        clock.start();
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command, QStringLiteral("sh"), database, text});
        if (!shell.waitForFinished(10000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
            Bench::sideFailed("plocate | stat | sort | head", "exit code " + std::to_string(shell.exitCode()));
        const QByteArray out = shell.readAllStandardOutput();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        paths = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        return ms;
    };
    std::vector<double> oursMs, oursStart, theirsMs, theirsStart;
    QStringList ourPaths, theirPaths, none;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, the order turning each round.
        for (int side = 0; side < 2; ++side) {
            if ((side + i) % 2 == 0) {
                oursMs.push_back(ours(QStringLiteral("Rechnung"), ourPaths));
                oursStart.push_back(ours(QStringLiteral("Qxqzv"), none));
            } else {
                theirsMs.push_back(pipeline(QStringLiteral("Rechnung"), theirPaths));
                theirsStart.push_back(pipeline(QStringLiteral("Qxqzv"), none));
            }
        }
        same = same && ourPaths == theirPaths && ourPaths.size() == CommandSearch::maxFiles;
    }
    const double ourWork = std::max(1e-3, median(oursMs) - median(oursStart));
    const double theirWork = std::max(1e-3, median(theirsMs) - median(theirsStart));
    std::printf("file_search_bench: %d files, %d rounds, medians\n", files, runs);
    std::printf("command search:    %lld newest paths, %.2f ms, start (no match) %.2f ms\n",
                static_cast<long long>(ourPaths.size()), median(oursMs), median(oursStart));
    std::printf("plocate | stat | sort | head: %lld paths, %.2f ms, start (no match) %.2f ms\n",
                static_cast<long long>(theirPaths.size()), median(theirsMs), median(theirsStart));
    std::printf("same 20 paths in the same order: %s\n", same ? "yes" : "NO");
    if (!same)
        Bench::sideFailed("the sides", "they found different paths");
    if (Bench::ratiosValid())
        std::printf("ratio command search / pipeline, less start: %.2f (whole runs %.2f)\n", ourWork / theirWork,
                    median(oursMs) / median(theirsMs));
    return Bench::exitStatus();
}
