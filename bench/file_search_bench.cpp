// Keystroke to the command bar's first files, against `plocate -i` run in a
// terminal for the same name, on the same database of a generated home
// folder: the command search's time from search() to its file list, against
// plocate's run from start to exit (it prints the same matches, unsorted).
// Both start one plocate process. Prints medians and the ratio; never part
// of the tests. Needs plocate and updatedb.
//
//     file_search_bench [files]      (default 100000)

#include "bench_process.h"
#include "features/systemtools/command_search.h"

#include <QCoreApplication>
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

    const int runs = 21;
    CommandSearch search(nullptr, home, database, [](const QUrl&) { return true; }, {});
    std::vector<double> ours;
    qsizetype found = 0;
    for (int i = 0; i < runs; ++i) {
        QEventLoop loop;
        const auto connection = QObject::connect(&search, &CommandSearch::changed, &loop, [&] {
            if (!search.working())
                loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        search.search(QStringLiteral("Rechnung"));
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (search.working())
            loop.exec();
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        QObject::disconnect(connection);
        found = search.files().size();
        search.stop();
    }

    std::vector<double> theirs;
    qsizetype lines = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess plocate;
        plocate.start(QStringLiteral("plocate"), {QStringLiteral("-i"), QStringLiteral("--database"), database, QStringLiteral("Rechnung")});
        plocate.waitForFinished(10000);
        const QByteArray out = plocate.readAllStandardOutput();
        theirs.push_back(double(clock.nsecsElapsed()) / 1e6);
        lines = out.count('\n');
    }
    std::printf("command search: %lld files shown (newest first), median %.2f ms\n", static_cast<long long>(found), median(ours));
    std::printf("plocate -i:     %lld paths printed, median %.2f ms\n", static_cast<long long>(lines), median(theirs));
    std::printf("ratio command search / plocate -i: %.2f\n", median(ours) / median(theirs));
    return 0;
}
