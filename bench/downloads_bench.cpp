// A large file from a loopback server: the program's direct transfer (body
// streamed into a hidden temporary in the save folder, synced, renamed under
// its free name, the folder synced) against `curl -o`, the tool a user would
// reach for. Both fetch the same file (a video's worth of incompressible
// bytes, not a file of zeros) from the same server into the same folder, and
// every result must hash like the served file.
//
// One watch on the save folder (inotify, on a thread of its own) notes when
// each side's last byte went into its file, the same way for both. The
// headline compares the transfers to that moment. What the program does after
// it (the file's sync, the rename, the folder's sync), which curl does not do,
// is timed on a line of its own, beside the same sync done on curl's file
// right after curl ended; the whole durable work (the program's end against
// curl followed by that sync) has a line of its own too.
//
// Start paid alike: the program's transfer also runs in a fresh process (this
// bench in its "fetch" mode: Qt's start, the store, the transfer, the rename),
// against curl's whole run, which pays its start too; beside it the resident
// program's transfer. A fourth side is Qt's network stack alone (a bare
// QNetworkAccessManager download into a file, no sync); a fifth the disk
// alone: the same amount written from memory as a whole and then synced.
// Interleaved rounds, the order turning each round, every round printed,
// medians, the spread (slowest − fastest) of each side and the median of the
// rounds' own ratios (each round's sides met the same load). The server runs
// on the cores the bench is given (taskset), as do both sides; the program
// keeps its settings and data in folders of the bench's own.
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
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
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

/// Now on the monotonic clock, in nanoseconds.
qint64 nowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

/// When a file in one folder was last written to, as inotify tells it. The
/// watch reads on a thread of its own, so that a side's busy thread does not
/// delay the reading of its own writes.
class LastWrite {
public:
    explicit LastWrite(const QString& folder)
        : m_fd(::inotify_init1(IN_CLOEXEC)), m_stop(::eventfd(0, EFD_CLOEXEC))
    {
        m_ok = m_fd >= 0 && m_stop >= 0
            && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MODIFY) >= 0;
        if (m_ok)
            m_thread = std::thread([this] { watch(); });
    }
    ~LastWrite()
    {
        const quint64 one = 1;
        if (m_thread.joinable() && ::write(m_stop, &one, sizeof one) == sizeof one)
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_stop >= 0)
            ::close(m_stop);
    }
    bool ok() const { return m_ok; }
    void reset() { m_last = 0; }
    /// The last write's moment since `reset`; 0 for none. Read once the
    /// side has ended: its writes came before, and the watch has read them
    /// once it has been idle a moment.
    qint64 last()
    {
        for (int i = 0; i < 200 && nowNs() - m_read < 20000000; ++i)
            ::usleep(2000);
        return m_last;
    }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[16384];
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            if (fds[0].revents && ::read(m_fd, buffer, sizeof buffer) > 0) {
                m_last = nowNs();
                m_read = m_last.load();
            }
        }
    }

    int m_fd;
    int m_stop;
    bool m_ok = false;
    std::atomic<qint64> m_last{0};
    std::atomic<qint64> m_read{0};
    std::thread m_thread;
};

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
    // Every side that fetches writes into the save folder, under one watch
    // that tells when its last byte went to the file.
    const QString target = dir.filePath("ziel");
    QDir().mkpath(target);
    LastWrite lastWrite(target);
    if (!lastWrite.ok()) {
        std::puts("downloads_bench: cannot watch the save folder (inotify)");
        return 1;
    }
    /// A side's time: to its end, and to its last byte in the file.
    struct Timed {
        double whole = 0;
        double toLastByte = 0;
    };
    const auto timedSince = [&](qint64 start) {
        const qint64 end = nowNs();
        const qint64 last = lastWrite.last();
        return Timed{(end - start) / 1e9, last > start ? (std::min(last, end) - start) / 1e9 : -1.0};
    };
    auto curlWhole = [&]() -> std::optional<Timed> {
        const QString to = QDir(target).filePath("curl.mp4");
        lastWrite.reset();
        const qint64 start = nowNs();
        const int code = QProcess::execute("curl", {"-s", "-o", to, url});
        const Timed timed = timedSince(start);
        lastSync = code == 0 ? syncOf(to) : std::nullopt;
        const bool whole = code == 0 && lastSync && timed.toLastByte > 0 && hashOf(to) == servedHash;
        same = same && whole;
        QFile::remove(to);
        return whole ? std::optional(timed) : std::nullopt;
    };
    auto ownRun = [&]() -> std::optional<Timed> {
        std::optional<QString> saved;
        QEventLoop loop;
        lastWrite.reset();
        const qint64 start = nowNs();
        Downloads::shared().loadDirectly(QUrl(url), target, &app, [&](const std::optional<QString>& file) {
            saved = file;
            loop.quit();
        });
        loop.exec();
        const Timed timed = timedSince(start);
        const bool whole = saved && timed.toLastByte > 0 && hashOf(*saved) == servedHash;
        same = same && whole;
        if (saved)
            QFile::remove(*saved);
        return whole ? std::optional(timed) : std::nullopt;
    };
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    auto processRun = [&]() -> std::optional<Timed> {
        lastWrite.reset();
        const qint64 start = nowNs();
        const Bench::Measured m = Bench::measure({self, "fetch", url.toStdString(), target.toStdString()});
        Timed timed = timedSince(start);
        timed.whole = m.ms / 1000;
        const QString saved = QString::fromStdString(m.output).trimmed();
        const bool whole = m.status == 0 && timed.toLastByte > 0 && hashOf(saved) == servedHash;
        same = same && whole;
        if (!saved.isEmpty())
            QFile::remove(saved);
        return whole ? std::optional(timed) : std::nullopt;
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
    // Per round: each side's time to its last byte and to its end.
    QList<double> curlToLast, ownToLast, processToLast; // the headline's
    QList<double> curlSeconds, ownSeconds, processSeconds, bareSeconds, diskSeconds;
    QList<double> curlStart;
    QList<double> ownAfter, processAfter; // after the last byte: sync, rename, folder sync
    QList<double> syncSeconds;            // that sync on curl's file, after curl
    QList<double> durableSeconds;         // curl and the sync after it
    QList<double> ownRatios, processRatios, durableRatios, durableProcessRatios;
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
        std::optional<Timed> curl, own, process;
        std::optional<double> bare, disk;
        for (int k = 0; k < 5; ++k) {
            switch ((k + round) % 5) {
            case 0: curl = curlWhole(); break;
            case 1: own = ownRun(); break;
            case 2: bare = bareRun(); break;
            case 3: process = processRun(); break;
            default: disk = diskRun(); break;
            }
        }
        const auto start = curlRun(tinyUrl, dir.filePath("klein.mp4"));
        const std::optional<double> sync = curl ? lastSync : std::nullopt;
        if (!curl || !own || !process || !bare || !disk || !start || !sync) {
            Bench::sideFailed("round " + std::to_string(round + 1), "a transfer failed or came out different");
            server.terminate();
            server.waitForFinished(3000);
            return Bench::exitStatus();
        }
        const double durable = curl->whole + *sync;
        std::printf("  round %d, to the last byte: curl %.2f s, Quellix %.2f s (%.2fx), as a process %.2f s (%.2fx); "
                    "after it Quellix %.2f s, as a process %.2f s, curl's file synced %.2f s; to the end: curl %.2f s, "
                    "Quellix %.2f s, as a process %.2f s, bare Qt %.2f s, the disk alone %.2f s; Quellix / (curl + "
                    "sync) %.2fx\n",
                    round + 1, curl->toLastByte, own->toLastByte, own->toLastByte / curl->toLastByte,
                    process->toLastByte, process->toLastByte / curl->toLastByte, own->whole - own->toLastByte,
                    process->whole - process->toLastByte, *sync, curl->whole, own->whole, process->whole, *bare, *disk,
                    own->whole / durable);
        curlToLast << curl->toLastByte;
        ownToLast << own->toLastByte;
        processToLast << process->toLastByte;
        curlSeconds << curl->whole;
        ownSeconds << own->whole;
        processSeconds << process->whole;
        bareSeconds << *bare;
        diskSeconds << *disk;
        curlStart << *start;
        ownAfter << own->whole - own->toLastByte;
        processAfter << process->whole - process->toLastByte;
        syncSeconds << *sync;
        durableSeconds << durable;
        ownRatios << own->toLastByte / curl->toLastByte;
        processRatios << process->toLastByte / curl->toLastByte;
        durableRatios << own->whole / durable;
        durableProcessRatios << process->whole / durable;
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
    const auto series = [&](const char* name, const QList<double>& values) {
        std::printf("  %s: %s s, median %.3f s, spread %.2f s\n", name, list(values).c_str(), median(values),
                    spread(values));
    };
    std::printf("%lld MiB over loopback, %d rounds; every file %s\n", static_cast<long long>(megabytes), rounds,
                same ? "hashes like the served one" : "DIFFERS from the served one");
    if (!same)
        Bench::sideFailed("the transfers", "a file differs from the served one");
    if (!Bench::ratiosValid())
        return Bench::exitStatus();
    std::printf("the transfer, from the start to the last byte in the file (one watch on the save folder for every "
                "side):\n");
    series("curl", curlToLast);
    series("Quellix", ownToLast);
    series("Quellix as a process", processToLast);
    std::printf("HEADLINE median of the rounds' ratios to the last byte: Quellix / curl %.2fx, Quellix as a process / "
                "curl %.2fx (target <= 1.0x); spreads: Quellix %.2f s, as a process %.2f s %s curl %.2f s\n",
                median(ownRatios), median(processRatios), spread(ownToLast), spread(processToLast),
                std::max(spread(ownToLast), spread(processToLast)) <= spread(curlToLast) ? "<=" : ">",
                spread(curlToLast));
    std::printf("after the last byte, the sync curl does not do:\n");
    series("Quellix (the file's sync, the rename, the folder's sync)", ownAfter);
    series("Quellix as a process (the same, and the process's end)", processAfter);
    series("the same sync on curl's file, right after curl", syncSeconds);
    std::printf("the whole durable work (the file and its folder on the disk): curl + sync %s s, median %.3f s; "
                "Quellix %s s, median %.3f s; as a process %s s, median %.3f s; Quellix / (curl + sync) %.2fx, as a "
                "process %.2fx (medians of the rounds' ratios)\n",
                list(durableSeconds).c_str(), median(durableSeconds), list(ownSeconds).c_str(), median(ownSeconds),
                list(processSeconds).c_str(), median(processSeconds), median(durableRatios),
                median(durableProcessRatios));
    std::printf("curl to its end: %s s, median %.3f s; its start %.1f ms\n", list(curlSeconds).c_str(),
                median(curlSeconds), median(curlStart) * 1000);
    std::printf("the disk alone (the same bytes from memory, written whole, then synced with the folder; no network): "
                "%s s, median %.3f s; Quellix / the disk %.2fx\n",
                list(diskSeconds).c_str(), median(diskSeconds), median(ownSeconds) / median(diskSeconds));
    const double bareMedian = median(bareSeconds);
    std::printf("Qt's network stack alone (no sync): %s s, median %.3f s; Quellix to the last byte / bare Qt %.2fx; "
                "Quellix %.2f GB/s to the last byte\n",
                list(bareSeconds).c_str(), bareMedian, median(ownToLast) / bareMedian,
                double(megabytes) * 1048576 / median(ownToLast) / 1e9);
    return Bench::exitStatus();
}
