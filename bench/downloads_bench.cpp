// A large file from a loopback server: the program's direct transfer (body
// streamed into a hidden temporary in the save folder, synced, renamed under
// its free name, the folder synced) against `curl -o`, the tool a user would
// reach for. Both fetch the same file (a video's worth of incompressible
// bytes, not a file of zeros) from the same server into the same folder, and
// every result must hash like the served file.
//
// The program's download counts only once the file and its folder are on the
// disk; curl leaves its file in the page cache. So the headline compares the
// same work: curl followed by a sync of its file and folder (timed right
// after curl ended) against the program. curl alone and that sync are printed
// on lines of their own, never folded into the headline unseen.
//
// Start paid alike: the program's transfer also runs in a fresh process (this
// bench in its "fetch" mode: Qt's start, the store, the transfer, the rename),
// against curl's whole run, which pays its start too; beside it the resident
// program's transfer. A fourth side is Qt's network stack alone (a bare
// QNetworkAccessManager download into a file, no sync); a fifth the disk
// alone: the same amount written from memory as a whole and then synced,
// the pace of curl + sync without the network. Interleaved rounds,
// the order turning each round, every round printed, medians, the spread
// (slowest − fastest) of each side and the median of the rounds' own ratios
// (each round's sides met the same load). The server runs on the cores the
// bench is given (taskset), as do both sides; the program keeps its settings
// and data in folders of the bench's own.
//
//   downloads_bench [megabytes] [rounds]   (default 1024, 7)

#include "features/downloads/downloads.h"

#include "bench_process.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/// A port on the loopback nobody listens on right now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "fetch") == 0) {
        // One transfer in a process of its own; prints the saved file.
        QCoreApplication app(argc, argv);
        int status = 1;
        Downloads::shared().loadDirectly(QUrl(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]), &app,
                                         [&](const std::optional<QString>& file) {
                                             if (file) {
                                                 std::printf("%s\n", qPrintable(*file));
                                                 status = 0;
                                             }
                                             app.quit();
                                         });
        app.exec();
        return status;
    }
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (QStandardPaths::findExecutable("curl").isEmpty() || QStandardPaths::findExecutable("python3").isEmpty()) {
        std::puts("downloads_bench: needs curl and python3");
        return 1;
    }
    QTemporaryDir dir;
    // The program (here and in the fetch processes, which inherit this)
    // keeps its settings and data in folders of the bench's own.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "APP_DATA"}) {
        const QString folder = dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    {
        const QString runtime = dir.filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    const QString served = dir.filePath("served");
    QDir().mkpath(served);
    QByteArray servedHash;
    {
        // Incompressible, like a video: a fast generator's output, hashed as written.
        QFile big(QDir(served).filePath("gross.mp4"));
        if (!big.open(QIODevice::WriteOnly)) {
            std::puts("downloads_bench: cannot make the file");
            return 1;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        std::vector<quint64> block(1 << 17);
        quint64 state = 0x9E3779B97F4A7C15ull;
        for (qint64 left = megabytes; left > 0; --left) {
            for (quint64& word : block) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                word = state;
            }
            const auto* bytes = reinterpret_cast<const char*>(block.data());
            hash.addData(QByteArrayView(bytes, qsizetype(block.size() * 8)));
            if (big.write(bytes, qint64(block.size() * 8)) != qint64(block.size() * 8)) {
                std::puts("downloads_bench: cannot make the file");
                return 1;
            }
        }
        QFile tiny(QDir(served).filePath("klein.mp4"));
        tiny.open(QIODevice::WriteOnly);
        tiny.write("x");
        servedHash = hash.result();
    }
    const auto hashOf = [](const QString& path) {
        QFile f(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
    };
    const int port = freePort();
    QProcess server;
    server.start("python3", {"-m", "http.server", "--bind", "127.0.0.1", QString::number(port), "--directory", served});
    const QString url = QStringLiteral("http://127.0.0.1:%1/gross.mp4").arg(port);
    for (int i = 0; i < 100; ++i) {
        if (QProcess::execute("curl", {"-s", "-o", "/dev/null", "-r", "0-0", url}) == 0)
            break;
        QThread::msleep(50);
    }

    const QString tinyUrl = QStringLiteral("http://127.0.0.1:%1/klein.mp4").arg(port);
    bool same = true;
    auto curlRun = [&](const QString& from, const QString& to) -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        const int code = QProcess::execute("curl", {"-s", "-o", to, from});
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool ok = code == 0 && QFileInfo::exists(to);
        QFile::remove(to);
        return ok ? std::optional(seconds) : std::nullopt;
    };
    // The sync the program's transfer ends with, on curl's file as curl
    // left it: the file's bytes, then its folder.
    std::optional<double> lastSync;
    auto syncOf = [](const QString& file) -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        const int folder = ::open(QFile::encodeName(QFileInfo(file).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && folder >= 0 && ::fsync(fd) == 0 && ::fsync(folder) == 0;
        if (fd >= 0)
            ::close(fd);
        if (folder >= 0)
            ::close(folder);
        return synced ? std::optional(timer.nsecsElapsed() / 1e9) : std::nullopt;
    };
    auto curlWhole = [&]() -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        const QString to = dir.filePath("curl.mp4");
        const int code = QProcess::execute("curl", {"-s", "-o", to, url});
        const double seconds = timer.nsecsElapsed() / 1e9;
        lastSync = code == 0 ? syncOf(to) : std::nullopt;
        const bool whole = code == 0 && lastSync && hashOf(to) == servedHash;
        same = same && whole;
        QFile::remove(to);
        return whole ? std::optional(seconds) : std::nullopt;
    };
    const QString target = dir.filePath("ziel");
    auto ownRun = [&]() -> std::optional<double> {
        std::optional<QString> saved;
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        Downloads::shared().loadDirectly(QUrl(url), target, &app, [&](const std::optional<QString>& file) {
            saved = file;
            loop.quit();
        });
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool whole = saved && hashOf(*saved) == servedHash;
        same = same && whole;
        if (saved)
            QFile::remove(*saved);
        return whole ? std::optional(seconds) : std::nullopt;
    };
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    auto processRun = [&]() -> std::optional<double> {
        const Bench::Measured m = Bench::measure({self, "fetch", url.toStdString(), target.toStdString()});
        const QString saved = QString::fromStdString(m.output).trimmed();
        const bool whole = m.status == 0 && hashOf(saved) == servedHash;
        same = same && whole;
        if (!saved.isEmpty())
            QFile::remove(saved);
        return whole ? std::optional(m.ms) : std::nullopt;
    };
    // The disk's pace for the same bytes written whole and then synced with
    // the folder, no network at all: what curl + sync comes to when the
    // network costs nothing. The program, which hands the disk its bytes as
    // they come, may end sooner.
    auto diskRun = [&]() -> std::optional<double> {
        const QString to = dir.filePath("disk.bin");
        std::vector<char> block(8 << 20, '\x5a');
        QElapsedTimer timer;
        timer.start();
        const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool written = fd >= 0;
        for (qint64 left = megabytes << 20; written && left > 0;) {
            const ssize_t n = ::write(fd, block.data(), size_t(std::min<qint64>(left, qint64(block.size()))));
            written = n > 0;
            left -= n;
        }
        written = written && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        const std::optional<double> folder = written ? syncOf(dir.path()) : std::nullopt;
        const double seconds = timer.nsecsElapsed() / 1e9;
        QFile::remove(to);
        return folder ? std::optional(seconds) : std::nullopt;
    };
    QNetworkAccessManager manager;
    auto bareRun = [&]() -> std::optional<double> {
        const QString to = dir.filePath("bare.mp4");
        QFile out(to);
        out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { out.write(reply->readAll()); });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        out.write(reply->readAll());
        out.close();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool whole = reply->error() == QNetworkReply::NoError && hashOf(to) == servedHash;
        reply->deleteLater();
        QFile::remove(to);
        return whole ? std::optional(seconds) : std::nullopt;
    };
    QList<double> curlSeconds;
    QList<double> curlStart;
    QList<double> ownSeconds;
    QList<double> bareSeconds;
    QList<double> processSeconds;
    QList<double> syncSeconds;
    QList<double> durableSeconds; // curl and the sync after it
    QList<double> ownRatios;
    QList<double> processRatios;
    QList<double> aloneRatios;
    QList<double> diskSeconds;
    {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        QStringList names;
        if (::sched_getaffinity(0, sizeof cores, &cores) == 0)
            for (int core = 0; core < CPU_SETSIZE; ++core)
                if (CPU_ISSET(core, &cores))
                    names << QString::number(core);
        std::printf("cores %s (the server, curl and the program alike)\n", qPrintable(names.join(QLatin1Char(','))));
    }
    // One of each first: the server's and the folder's first touch.
    curlWhole();
    ownRun();
    bareRun();
    for (int round = 0; round < rounds; ++round) {
        std::optional<double> times[5];
        for (int k = 0; k < 5; ++k) {
            const int side = (k + round) % 5;
            times[side] = side == 0 ? curlWhole()
                : side == 1         ? ownRun()
                : side == 2         ? bareRun()
                : side == 3         ? processRun()
                                    : diskRun();
        }
        const auto start = curlRun(tinyUrl, dir.filePath("klein.mp4"));
        const std::optional<double> sync = times[0] ? lastSync : std::nullopt;
        const double durable = times[0] && sync ? *times[0] + *sync : -1;
        const double process = times[3] ? *times[3] / 1000 : -1;
        std::printf("  round %d: curl %.2f s + its sync %.2f s = %.2f s; Quellix %.2f s, as a process %.2f s, bare Qt "
                    "%.2f s, the disk alone %.2f s; Quellix / (curl + sync) %.2fx, as a process %.2fx; Quellix / curl "
                    "alone %.2fx\n",
                    round + 1, times[0].value_or(-1), sync.value_or(-1), durable, times[1].value_or(-1), process,
                    times[2].value_or(-1), times[4].value_or(-1), times[1] && durable > 0 ? *times[1] / durable : -1.0,
                    times[3] && durable > 0 ? process / durable : -1.0, times[0] && times[1] ? *times[1] / *times[0] : -1.0);
        if (!times[0] || !times[1] || !times[2] || !times[3] || !times[4] || !start || !sync) {
            std::puts("downloads_bench: a transfer failed or came out different");
            server.terminate();
            server.waitForFinished(3000);
            return 1;
        }
        curlSeconds << *times[0];
        ownSeconds << *times[1];
        bareSeconds << *times[2];
        processSeconds << process;
        curlStart << *start;
        syncSeconds << *sync;
        durableSeconds << durable;
        ownRatios << *times[1] / durable;
        processRatios << process / durable;
        aloneRatios << *times[1] / *times[0];
        diskSeconds << *times[4];
    }
    server.terminate();
    server.waitForFinished(3000);
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    auto list = [](const QList<double>& values) {
        QStringList texts;
        for (double value : values)
            texts << QString::number(value, 'f', 2);
        return texts.join(QLatin1String(" ")).toStdString();
    };
    const auto spread = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.back() - values.front();
    };
    std::printf("%lld MiB over loopback, %d rounds; every file %s\n", static_cast<long long>(megabytes), rounds,
                same ? "hashes like the served one" : "DIFFERS from the served one");
    // The headline: the same durable work on both sides.
    std::printf("the same work (the file and its folder on the disk): curl + sync %s s, median %.3f s; Quellix %s s, "
                "median %.3f s; Quellix as a process %s s, median %.3f s\n",
                list(durableSeconds).c_str(), median(durableSeconds), list(ownSeconds).c_str(), median(ownSeconds),
                list(processSeconds).c_str(), median(processSeconds));
    std::printf("HEADLINE median of the rounds' ratios: Quellix / (curl + sync) %.2fx, Quellix as a process / (curl + "
                "sync) %.2fx (target <= 1.0x); spreads: Quellix %.2f s, as a process %.2f s %s curl + sync %.2f s\n",
                median(ownRatios), median(processRatios), spread(ownSeconds), spread(processSeconds),
                std::max(spread(ownSeconds), spread(processSeconds)) <= spread(durableSeconds) ? "<=" : ">",
                spread(durableSeconds));
    std::printf("curl alone (its file left in the page cache, not yet on the disk): %s s, median %.3f s, spread %.2f s, "
                "its start %.1f ms; Quellix / curl alone %.2fx (median of the rounds' ratios; unlike work)\n",
                list(curlSeconds).c_str(), median(curlSeconds), spread(curlSeconds), median(curlStart) * 1000,
                median(aloneRatios));
    std::printf("the sync curl does not do (file and folder, timed on curl's file right after it): %s s, median %.3f s\n",
                list(syncSeconds).c_str(), median(syncSeconds));
    std::printf("the disk alone (the same bytes from memory, written whole, then synced with the folder; no network): "
                "%s s, median %.3f s; Quellix / the disk %.2fx\n",
                list(diskSeconds).c_str(), median(diskSeconds), median(ownSeconds) / median(diskSeconds));
    const double bareMedian = median(bareSeconds);
    std::printf("Qt's network stack alone (no sync): %s s, median %.3f s; Quellix / bare Qt %.2fx; Quellix %.2f GB/s\n",
                list(bareSeconds).c_str(), bareMedian, median(ownSeconds) / bareMedian,
                double(megabytes) * 1048576 / median(ownSeconds) / 1e9);
    return 0;
}
