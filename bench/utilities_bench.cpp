// The utilities against the tools a user would reach for:
//   build/bench/bin/utilities_bench [listeners]      (default 1000)
// 1. Listing the listening TCP servers with their processes, with
//    `listeners` servers among 10,000 open descriptors in this process,
//    against `lsof -nP -iTCP -sTCP:LISTEN -Fpcn` and `ss -Hltnp`; each tool's
//    launch (measured as `lsof -v` / `ss -V`) is subtracted. Beside it, the
//    least any tool must ask of the kernel for the same answer, on one
//    thread: the listening sockets by socket diagnostics, then one link read
//    per open descriptor of every process, with its parts, and the link
//    reads again spread over the cores (what ours does).
// 2. Reading an 800 × 300 picture of text against the `tesseract` tool, and
//    one with a QR code against `zbarimg`, where those tools are installed;
//    the library is loaded and warmed once first, the tools load their data
//    on every run as they do for a user. The QR comparison reads the codes
//    alone, as zbarimg does.
// Prints ratios ours ÷ theirs (below 1 means faster) and the goal beside
// each: lsof 0.1, ss 1, tesseract and zbarimg 0.5.

#include "features/utilities/service/ocr_backend.h"
#include "features/utilities/service/proc_reader.h"

#include "bench_process.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

double medianMs(const std::function<void()>& work, int runs = 5)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(runs / 2);
}

/// A tool's run; one that fails at its work (not at a start of its own, which
/// may say its version with any status) voids the bench's run.
void runTool(const QString& program, const QStringList& args, bool work = true)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    const bool finished = p.waitForFinished(60000);
    if (work && (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
        Bench::sideFailed(program.toStdString(), "exit code " + std::to_string(p.exitCode()));
}

double toolMs(const QString& program, const QStringList& args, const QStringList& startOnly)
{
    const double whole = medianMs([&] { runTool(program, args); });
    const double start = medianMs([&] { runTool(program, startOnly, false); });
    return std::max(whole - start, 0.01);
}

/// The bare system calls of a listing on one thread, timed in parts: the
/// socket dumps, listing the fd folders, reading every descriptor's link.
struct Floor {
    double dump = 0;
    double list = 0;
    double links = 0;
    long descriptors = 0;
    double spreadLinks = 0; ///< the link reads again, on every core
    double total() const { return dump + list + links; }
};

Floor kernelFloor()
{
    Floor floor;
    QElapsedTimer t;
    t.start();
    // The socket dumps as ours asks for them (binary records, nothing to
    // format or parse), the least any listing needs.
    ProcReader::listeningSockets();
    floor.dump = t.nsecsElapsed() / 1e6;
    struct Folder {
        int dir;
        std::vector<std::string> names;
    };
    std::vector<Folder> folders;
    t.restart();
    DIR* proc = ::opendir("/proc");
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        const int dir = ::openat(::dirfd(proc), (std::string(e->d_name) + "/fd").c_str(), O_RDONLY | O_DIRECTORY);
        if (dir < 0)
            continue;
        Folder f{dir, {}};
        alignas(8) static char buffer[64 << 10];
        for (long n; (n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0;) {
            for (long at = 0; at < n;) {
                const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
                at += d->d_reclen;
                if (d->d_name[0] != '.')
                    f.names.emplace_back(d->d_name);
            }
        }
        folders.push_back(std::move(f));
    }
    ::closedir(proc);
    floor.list = t.nsecsElapsed() / 1e6;
    t.restart();
    char target[64];
    for (const Folder& f : folders) {
        for (const std::string& name : f.names) {
            [[maybe_unused]] const ssize_t n = ::readlinkat(f.dir, name.c_str(), target, sizeof target);
            ++floor.descriptors;
        }
    }
    floor.links = t.nsecsElapsed() / 1e6;
    // The same link reads spread over the cores, in shares of 512 taken as
    // each thread gets free: how far the kernel lets the reads of one
    // process go faster on more threads.
    std::vector<std::pair<const Folder*, size_t>> shares;
    for (const Folder& f : folders) {
        for (size_t from = 0; from < f.names.size(); from += 512)
            shares.push_back({&f, from});
    }
    std::atomic<size_t> next{0};
    auto reader = [&] {
        char link[64];
        for (size_t i; (i = next.fetch_add(1)) < shares.size();) {
            const auto [f, from] = shares[i];
            for (size_t k = from; k < std::min(f->names.size(), from + 512); ++k)
                [[maybe_unused]] const ssize_t n = ::readlinkat(f->dir, f->names[k].c_str(), link, sizeof link);
        }
    };
    t.restart();
    std::vector<std::thread> threads;
    for (int i = 1; i < QThread::idealThreadCount(); ++i)
        threads.emplace_back(reader);
    reader();
    for (std::thread& thread : threads)
        thread.join();
    floor.spreadLinks = t.nsecsElapsed() / 1e6;
    for (const Folder& f : folders)
        ::close(f.dir);
    return floor;
}

void listing(int listeners)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 20000);
    setrlimit(RLIMIT_NOFILE, &limit);
    QList<int> fds;
    for (int i = 0; i < listeners; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 1) != 0) {
            std::printf("could open only %d listeners\n", i);
            break;
        }
        fds.append(s);
    }
    while (fds.size() < 10000) {
        const int fd = ::open("/dev/null", O_RDONLY);
        if (fd < 0)
            break;
        fds.append(fd);
    }
    // The machine may be busy with other work: each round times ours, the
    // bare calls and both tools one after the other, and the ratios are
    // taken per round, so that a load that comes and goes falls on all.
    const bool haveLsof = !QStandardPaths::findExecutable(QStringLiteral("lsof")).isEmpty();
    const bool haveSs = !QStandardPaths::findExecutable(QStringLiteral("ss")).isEmpty();
    const QStringList lsofArgs{QStringLiteral("-nP"), QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"),
                               QStringLiteral("-Fpcn")};
    auto once = [](const std::function<void()>& work) { return medianMs(work, 1); };
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    qsizetype found = ProcReader::servers().servers.size();
    QList<double> ours, lsof, ss, toLsof, toSs, floorToLsof;
    QList<Floor> floors;
    for (int round = 0; round < 9; ++round) {
        ours.append(once([&] { found = ProcReader::servers().servers.size(); }));
        floors.append(kernelFloor());
        if (haveLsof) {
            lsof.append(std::max(once([&] { runTool(QStringLiteral("lsof"), lsofArgs); })
                                     - once([&] { runTool(QStringLiteral("lsof"), {QStringLiteral("-v")}, false); }),
                                 0.01));
            toLsof.append(ours.last() / lsof.last());
            floorToLsof.append(floors.last().total() / lsof.last());
        }
        if (haveSs) {
            ss.append(std::max(once([&] { runTool(QStringLiteral("ss"), {QStringLiteral("-Hltnp")}); })
                                   - once([&] { runTool(QStringLiteral("ss"), {QStringLiteral("-V")}, false); }),
                               0.01));
            toSs.append(ours.last() / ss.last());
        }
    }
    std::sort(floors.begin(), floors.end(), [](const Floor& a, const Floor& b) { return a.total() < b.total(); });
    const Floor floor = floors.at(floors.size() / 2);
    std::printf("listing: %lld servers among %lld descriptors: ours %.1f ms on %d threads (median of 9 rounds)\n",
                qlonglong(found), qlonglong(fds.size()), median(ours), QThread::idealThreadCount());
    std::printf("  bare system calls on one thread: %.1f ms (socket dumps %.1f, fd folders listed %.1f, "
                "%ld links read %.1f); the link reads alone on %d threads %.1f\n",
                floor.total(), floor.dump, floor.list, floor.descriptors, floor.links, QThread::idealThreadCount(),
                floor.spreadLinks);
    if (found < listeners)
        Bench::sideFailed("listing ours", "found " + std::to_string(found) + " of " + std::to_string(listeners) + " servers");
    const bool valid = Bench::ratiosValid();
    if (haveLsof && valid) {
        std::printf("  lsof %.1f ms: ours / lsof = %.3f (goal 0.1 or less); bare calls on one thread / lsof = %.3f\n",
                    median(lsof), median(toLsof), median(floorToLsof));
    }
    if (haveSs && valid)
        std::printf("  ss %.1f ms: ours / ss = %.3f (goal 1 or less)\n", median(ss), median(toSs));
    for (const int fd : std::as_const(fds))
        ::close(fd);
}

void recognition()
{
    QString error;
    const OcrBackend* backend = OcrBackend::get(&error);
    if (!backend) {
        Bench::sideFailed("recognition ours", error.toStdString());
        return;
    }
    QTemporaryDir dir;
    QImage text(800, 300, QImage::Format_RGB32);
    text.fill(Qt::white);
    {
        QPainter p(&text);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        p.setFont(font);
        for (int i = 0; i < 5; ++i)
            p.drawText(20, 50 + i * 50, QStringLiteral("Zeile %1: Grüezi, schöne Äpfel und Öl").arg(i + 1));
    }
    const QString textPath = dir.filePath(QStringLiteral("text.png"));
    text.save(textPath);
    backend->read(textPath, OcrLimits::maxPixels, OcrLimits::deadlineMs);
    const double ours = medianMs([&] { backend->read(textPath, OcrLimits::maxPixels, OcrLimits::deadlineMs); });
    std::printf("recognition of 800 x 300: ours %.1f ms (text and QR)\n", ours);
    if (!QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) {
        const double tool = toolMs(QStringLiteral("tesseract"),
                                   {textPath, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("deu+eng")},
                                   {QStringLiteral("--version")});
        std::printf("  tesseract %.1f ms\n", tool);
        if (Bench::ratiosValid())
            std::printf("  ours / tesseract = %.3f (goal 0.5 or less)\n", ours / tool);
    } else {
        std::printf("  the tesseract tool is not installed (package tesseract-ocr): no comparison\n");
    }

    // One QR code of a link on a white 800 × 300 picture.
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode("https://example.org/quellix?q=1", 240, 240);
    QImage code(800, 300, QImage::Format_RGB32);
    code.fill(Qt::white);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) {
            if (bits.get(x, y))
                code.setPixel(280 + x, 30 + y, qRgb(0, 0, 0));
        }
    const QString codePath = dir.filePath(QStringLiteral("code.png"));
    code.save(codePath);
    OcrReading reading;
    // The same work as zbarimg: the codes alone, without the text.
    const double oursCode = medianMs([&] { reading = backend->readCodes(codePath, OcrLimits::maxPixels); });
    std::printf("QR code in 800 x 300: ours %.1f ms, found %lld\n", oursCode, qlonglong(reading.codes.size()));
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
        const double tool = toolMs(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), codePath},
                                   {QStringLiteral("--version")});
        if (reading.codes.size() != 1)
            Bench::sideFailed("QR code ours", "found " + std::to_string(reading.codes.size()) + " codes, not one");
        std::printf("  zbarimg %.1f ms\n", tool);
        if (Bench::ratiosValid())
            std::printf("  ours / zbarimg = %.3f (goal 0.5 or less)\n", oursCode / tool);
    } else {
        std::printf("  zbarimg is not installed (package zbar-tools): no QR comparison\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int listeners = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    listing(listeners > 0 ? listeners : 1000);
    recognition();
    return Bench::exitStatus();
}
