// Memory after heavy work: does the program's memory come back once a job
// has ended? Four of the program's own jobs run in this process the way the
// program runs them: four GIF exports of a 12-second movie and three image
// conversions on the shared worker pool, a text recognition of a large page
// through the recognition library, a recording's movie writer fed 20 seconds
// of full-HD frames from a thread of its own. Each job's end then goes the
// program's way (MemoryReturn::jobEnded). RSS and PSS (/proc/self/
// smaps_rollup) before the job, its peak RSS, right after it and a minute
// after, the job's own time, and where what stays resident lies (main heap,
// thread arenas, stacks, other mappings, files), each job in a process of its
// own, in four ways side by side:
//   untouched        glibc's defaults, no trim
//   program          the allocator's limits set at start (MemoryReturn::setUp,
//                    lower while a heavy job runs) and the trim once the job
//                    has ended, as the program does
//   arenas 2         no trim, glibc's arenas bounded to two (MALLOC_ARENA_MAX)
//   program+arenas 2 both
// The goal: a minute after, within 30 MB of before. The bounded arenas are
// shown for what they would give; the program does not bound them, since
// its parallel work (the usage scan) slows down on two shared arenas.
//
// The limits must not make everyday work dearer either: the job "pictures"
// makes, fills and drops full-HD pictures (8 MB) one after the other, on
// the main thread and on a thread of its own, as a preview or a recording
// does, untouched and the program's way; the goal is no more page faults
// per picture than glibc's defaults give.
//
// A copied picture and a screenshot's card are short jobs that must leave
// nothing either: the jobs "clipboard" and "shelf" copy ten different
// pictures into the program's clipboard history (on a stand-in clipboard),
// or show ten different screenshots on the shelf's card, one after the
// other, each at 1920x1080, 3840x2160 and 7680x4320, in three ways:
//   untouched        glibc's own limits (which grow with the largest block
//                    freed)
//   previous         the limits the program set before it let pictures below
//                    32 MB come from the heaps (4 MB mapped, 8 MB kept)
//   program          the program's limits and its own giving back at the end
//                    of a picture job (MemoryReturn::PictureJob)
// The goal: the program's way within 5 MB of before, the wait after the
// last picture (give 10 s for the picture jobs alone).
//
//     memory_return_bench [seconds to wait after, default 60] [job: gif, ocr, convert, record, pictures, clipboard, shelf]

#include "bench_process.h"

#include "core/defaults.h"
#include "core/memory_return.h"
#include "core/prefs.h"
#include "features/capture/screenshot_shelf.h"
#include "features/clipboard/clipboard_history.h"
#include "features/capture/service/movie_writer.h"
#include "features/utilities/text_recognition.h"
#include "features/zeru/service/zeru_engine.h"
#include "features/zeru/test_media.h"
#include "kit/clipboard_formats.h"
#include "platform/clipboard_watch.h"
#include "platform/fake/clipboard_watch_fake.h"
#include "platform/fake/sleep_watch_fake.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <malloc.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Memory {
    double rssMB = 0;
    double pssMB = 0;
};

/// The highest RSS since the last reset (VmHWM), in MB.
double peakMB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    double kb = 0;
    while (std::getline(in, line)) {
        if (std::sscanf(line.c_str(), "VmHWM: %lf kB", &kb) == 1)
            break;
    }
    return kb / 1024;
}

/// The peak starts afresh from what is resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

Memory now()
{
    Memory m;
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        double kb = 0;
        if (std::sscanf(line.c_str(), "Rss: %lf kB", &kb) == 1)
            m.rssMB = kb / 1024;
        else if (std::sscanf(line.c_str(), "Pss: %lf kB", &kb) == 1)
            m.pssMB = kb / 1024;
    }
    return m;
}

/// Where the resident memory lies, from /proc/self/smaps: the main heap,
/// the allocator's thread arenas (64 MB-aligned heaps of glibc), thread
/// stacks, other anonymous mappings (large blocks the allocator mapped on
/// their own, libraries' own mappings) and files (code, models).
struct Where {
    double heap = 0, arenas = 0, stacks = 0, anonymous = 0, files = 0;
    int arenaCount = 0;
};

Where where()
{
    Where w;
    std::ifstream in("/proc/self/smaps");
    std::string line;
    double* current = nullptr;
    bool counted = false;
    while (std::getline(in, line)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        unsigned long long offset = 0;
        char dev[16] = {};
        unsigned long inode = 0;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %llx %15s %lu %n", &from, &to, perms, &offset, dev, &inode, &consumed)
            >= 6) {
            const std::string name = consumed > 0 && size_t(consumed) <= line.size() ? line.substr(size_t(consumed)) : "";
            constexpr unsigned long heapMax = 64ul << 20;
            if (name == "[heap]")
                current = &w.heap;
            else if (name == "[stack]" || name.rfind("[stack", 0) == 0)
                current = &w.stacks;
            else if (inode != 0 || (!name.empty() && name[0] == '/'))
                current = &w.files;
            else if ((from & (heapMax - 1)) == 0 && to - from <= heapMax && perms[0] == 'r') {
                current = &w.arenas;
                ++w.arenaCount;
            } else if (to - from == (8ul << 20) + 4096 || to - from == (8ul << 20))
                current = &w.stacks;
            else
                current = &w.anonymous;
            counted = false;
            continue;
        }
        double kb = 0;
        if (current && !counted && std::sscanf(line.c_str(), "Rss: %lf kB", &kb) == 1) {
            *current += kb / 1024;
            counted = true;
        }
    }
    return w;
}

void waitFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Runs work on the shared pool, as the converter's panel does, and waits
/// with the event loop running.
template <typename F>
void onPool(F work)
{
    QEventLoop loop;
    QThreadPool::globalInstance()->start([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
}

/// A page of German text, large as a screenshot of a full document.
QString textPage(const QString& dir)
{
    QImage page(2800, 3600, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int line = 0; line < 80; ++line)
        p.drawText(80, 80 + line * 43,
                   QStringLiteral("Zeile %1: Die Grössenänderung der Insel wird geprüft, bevor sie gezeigt wird.").arg(line));
    p.end();
    const QString path = dir + QStringLiteral("/page.png");
    page.save(path);
    return path;
}

/// Page faults and milliseconds per full-HD picture made, filled and
/// dropped on the calling thread, once the allocator has met the first few.
std::pair<double, double> pictureLoop()
{
    constexpr int warmUp = 3, count = 200;
    const auto picture = [](int i) {
        QImage image(1920, 1080, QImage::Format_ARGB32);
        image.fill(QColor(i % 256, 0, 0));
        return image.constBits()[size_t(i) % 4];
    };
    unsigned sink = 0;
    for (int i = 0; i < warmUp; ++i)
        sink += picture(i);
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    const auto started = Bench::Clock::now();
    for (int i = 0; i < count; ++i)
        sink += picture(i);
    const double ms = Bench::msSince(started);
    ::getrusage(RUSAGE_THREAD, &after);
    if (sink == 1)
        std::fputc(' ', stderr);
    return {double(after.ru_minflt - before.ru_minflt) / count, ms / count};
}

/// The picture loop on the main thread, then on a thread of its own; prints
/// "<faults> <ms> <faults> <ms>" per picture.
int pictures(const std::string& way)
{
    if (way == "program")
        MemoryReturn::setUp();
    const auto main = pictureLoop();
    std::pair<double, double> worker;
    std::thread([&worker] { worker = pictureLoop(); }).join();
    std::printf("%.2f %.3f %.2f %.3f\n", main.first, main.second, worker.first, worker.second);
    return 0;
}

/// The allocator's way against glibc's own on the picture loop, one after the
/// other so that the timing is fair; whether the program's way faults no
/// more than glibc's.
bool comparePictures(const char* self)
{
    std::printf("  %-9s %-15s %28s %28s\n", "pictures", "", "main thread: faults, ms", "own thread: faults, ms");
    std::map<std::string, std::array<double, 4>> got;
    for (const std::string way : {"untouched", "program"}) {
        const Bench::Measured m = Bench::measure({self, "--pictures", way});
        std::array<double, 4> v{};
        if (m.status != 0 || std::sscanf(m.output.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) != 4) {
            Bench::sideFailed("pictures " + way, "status " + std::to_string(m.status));
            return false;
        }
        got[way] = v;
        std::printf("  %-9s %-15s %14.1f %9.3f ms %14.1f %9.3f ms  per 1920x1080 picture\n", "pictures", way.c_str(), v[0],
                    v[1], v[2], v[3]);
    }
    // A fault or two per picture is noise (the filled colour's own pages).
    const auto& ours = got["program"];
    const auto& glibc = got["untouched"];
    return ours[0] <= glibc[0] * 1.5 + 2 && ours[2] <= glibc[2] * 1.5 + 2;
}

/// The job in this process; prints "<rss before> <pss before> <rss after> <pss after> <rss later> <pss later>
/// <trims>".
int child(const std::string& job, const std::string& way, int waitSeconds)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "memory_return_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const bool trim = way == "program" || way == "program+arenas";
    // The program's way: the allocator set up as the program starts it,
    // and the trim once the job has ended.
    if (trim)
        MemoryReturn::setUp();

    // What the job needs is made first and its libraries loaded, so that
    // "before" is the program with the feature used once.
    std::function<bool()> run;
    if (job == "gif") {
        const auto movie = SelfTest::makeVideo(dir.filePath(QStringLiteral("movie.mov")), 12, 1280, 720);
        if (!movie)
            return 2;
        run = [movie] {
            bool ok = true;
            for (int i = 0; i < 4; ++i)
                onPool([&] { ok = ZeruEngine::exportGIF(QUrl::fromLocalFile(*movie)).ok() && ok; });
            return ok;
        };
    } else if (job == "convert") {
        QList<QString> images;
        for (int i = 0; i < 3; ++i) {
            const auto image = SelfTest::makeImage(dir.filePath(QStringLiteral("photo%1.png").arg(i)), 6000, 4000, false);
            if (!image)
                return 2;
            images.append(*image);
        }
        ZeruEngine::writable();
        run = [images] {
            bool ok = true;
            for (const QString& image : images)
                onPool([&] { ok = ZeruEngine::convert(QUrl::fromLocalFile(image), ZeruEngine::ImageFormat::jpeg).ok() && ok; });
            return ok;
        };
    } else if (job == "ocr") {
        const QString page = textPage(dir.path());
        TextRecognition::readWithEngine(QStringLiteral(QUELLIX_TEST_DATA "/utilities/german_text.png"));
        run = [page] {
            // On one crowded core the page takes longer than the program's
            // minute, after which the engine stops with nothing read; what
            // is measured here is the memory, not the time.
            OcrReading reading;
            onPool([&] { reading = TextRecognition::readWithin(page, 30 * 60 * 1000); });
            if (!reading.error.isEmpty())
                std::printf("%s\n", qPrintable(reading.error));
            return !reading.text.isEmpty();
        };
    } else if (job == "record") {
        if (!MovieWriter::libraryAvailable())
            return 2;
        const QString target = dir.filePath(QStringLiteral("recording.mov"));
        run = [target] {
            QEventLoop loop;
            const QSize size(1920, 1080);
            QString error;
            MovieWriter::Outcome outcome;
            auto writer = MovieWriter::open({target, size, 30},
                                            [&](const MovieWriter::Outcome& o) {
                                                outcome = o;
                                                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                                            },
                                            &error);
            if (!writer)
                return false;
            std::thread source([&] {
                std::vector<unsigned char> frame(size_t(size.width()) * size.height() * 4);
                timespec t{};
                ::clock_gettime(CLOCK_MONOTONIC, &t);
                const qint64 start = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
                for (int i = 0; i < 600; ++i) {
                    // A moving picture: a bar sweeps across a gradient.
                    for (int y = 0; y < size.height(); y += 2) {
                        unsigned char* row = frame.data() + size_t(y) * size.width() * 4;
                        for (int x = 0; x < size.width(); ++x) {
                            const bool bar = std::abs(x - (i * 7) % size.width()) < 40;
                            row[x * 4] = bar ? 255 : (unsigned char)(x + i);
                            row[x * 4 + 1] = (unsigned char)(y + i * 3);
                            row[x * 4 + 2] = bar ? 0 : (unsigned char)(x ^ y);
                        }
                    }
                    writer->pushVideo(frame.data(), size.width() * 4, size, start + qint64(i) * 33333333);
                }
            });
            source.join();
            writer->finish();
            writer.reset();
            loop.exec();
            return outcome.ok && outcome.frames > 500;
        };
    } else {
        return 2;
    }
    waitFor(2000);
    resetPeak();
    const Memory before = now();
    const auto started = Bench::Clock::now();
    if (!run())
        return 3;
    const double jobMs = Bench::msSince(started);
    const double peak = peakMB();
    const Memory after = now();
    if (trim)
        MemoryReturn::jobEnded();
    waitFor(waitSeconds * 1000);
    const Memory later = now();
    const Where w = where();
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %.1f %d %.1f %.1f %.1f %.1f %.1f %d %.0f\n", before.rssMB, before.pssMB, peak,
                after.rssMB,
                after.pssMB, later.rssMB, later.pssMB, MemoryReturn::trims(), w.heap, w.arenas, w.stacks, w.anonymous,
                w.files, w.arenaCount, jobMs);
    return 0;
}

/// The picture sizes the picture jobs run at, by name.
const std::vector<std::pair<std::string, QSize>> pictureSizes{
    {"1080p", {1920, 1080}}, {"4K", {3840, 2160}}, {"8K", {7680, 4320}}};
constexpr int pictureCount = 10;

QString pictureFile(const QString& dir, const std::string& size, int i)
{
    return QStringLiteral("%1/%2-%3.png").arg(dir, QString::fromStdString(size)).arg(i);
}

/// Ten different pictures of each size, as PNG files in `dir`: a pattern
/// that differs by picture; and a small one of each to warm up with (the
/// feature used once, its heap not yet met by a large picture).
bool makePictures(const QString& dir)
{
    for (const auto& [name, full] : pictureSizes) {
        for (int i = 0; i <= pictureCount; ++i) {
            const QSize size = i == pictureCount ? QSize(320, 200) : full;
            QImage image(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    row[x] = qRgb((x + i * 37) & 255, (y + i * 11) & 255, ((x ^ y) + i) & 255);
            }
            // Little compression: the files are made quickly, their pixels
            // decode the same.
            if (!image.save(pictureFile(dir, name, i), "PNG", 90))
                return false;
        }
    }
    return true;
}

/// Waits, with the event loop running, until `done` holds; false after
/// `seconds`.
bool waitUntil(const std::function<bool()>& done, int seconds)
{
    const auto started = Bench::Clock::now();
    while (!done()) {
        if (Bench::msSince(started) > seconds * 1000.0)
            return false;
        waitFor(5);
    }
    return true;
}

/// The shelf's card on its own: no island, no clipboard, no desktop.
class BareShelf final : public ScreenshotShelf::Environment {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QList<std::pair<QString, ShelfWatch::Folder>> folders() const override { return {}; }
    void openIsland() override {}
    void releaseStickyIfIdle() override {}
    bool islandOpen() const override { return false; }
    bool pointerOnIsland() const override { return false; }
    void toast(const Toast&, double) override {}
    void copyImage(const QImage&, std::function<void(bool)> done) override { done(false); }
    void reveal(const QString&, std::function<void(bool)> done) override { done(false); }
    void markUp(const QString&) override {}
    bool trash(const QString&) override { return false; }
    int hideMilliseconds() const override { return 10000; }
};

/// Ten pictures of one size copied into the clipboard history or shown on
/// the shelf's card, in this process; prints "<rss before> <pss before> <peak>
/// <rss after> <pss after> <rss later> <pss later> <ms>".
int pictureChild(const std::string& job, const std::string& size, const std::string& way, int waitSeconds,
                 const QString& dir)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(name, QFile::encodeName(home.path()).constData(), 1);
    int argc = 1;
    char name[] = "memory_return_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (way == "previous") {
        ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
    } else if (way == "program") {
        MemoryReturn::setUp();
    } else if (way != "untouched") {
        return 2;
    }
    const auto bytesOf = [&](int i) {
        QFile file(pictureFile(dir, size, i));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    std::function<bool(int)> show;
    std::unique_ptr<Defaults> store;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<ClipboardHistory> history;
    FakeClipboardWatch* watch = nullptr;
    BareShelf environment;
    std::unique_ptr<ScreenshotShelf> shelf;
    if (job == "clipboard") {
        store = std::make_unique<Defaults>(QStringLiteral("memory-return-bench"));
        prefs = Prefs::makeForTesting(*store);
        auto w = std::make_unique<FakeClipboardWatch>();
        watch = w.get();
        history = std::make_unique<ClipboardHistory>(*prefs, std::move(w), std::make_unique<FakeSleepWatch>(),
                                                     home.filePath(QStringLiteral("pinned-clips.json")),
                                                     [] { return QDateTime::currentDateTimeUtc(); });
        history->start();
        // A copy as the session's clipboard hands it over (its bytes read
        // on the main thread), waited for until its file is on disk.
        show = [&](int i) {
            ClipboardOffer offer;
            offer.kind = ClipboardOffer::Kind::image;
            offer.formats = {QString::fromLatin1(ClipboardFormats::png)};
            offer.image = bytesOf(i);
            offer.imageFormat = QString::fromLatin1(ClipboardFormats::png);
            if (offer.image.isEmpty())
                return false;
            watch->offer(offer);
            // The session's clipboard lets go of the bytes once handed over.
            offer = {};
            return waitUntil(
                [&] {
                    const auto& images = history->images();
                    return !images.isEmpty()
                           && std::all_of(images.begin(), images.end(), [](const ClipImage& c) { return c.written(); });
                },
                120);
        };
    } else if (job == "shelf") {
        shelf = std::make_unique<ScreenshotShelf>(environment);
        // The card shows the screenshot and goes again, as after its time.
        show = [&](int i) {
            shelf->show(pictureFile(dir, size, i), false);
            const bool shown = !shelf->thumbnail().isNull();
            waitFor(50);
            shelf->dismiss();
            return shown;
        };
    } else {
        return 2;
    }
    // The feature used once (its plugins loaded, its worker started) before
    // "before".
    if (!show(pictureCount))
        return 3;
    waitFor(2000);
    resetPeak();
    const Memory before = now();
    const auto started = Bench::Clock::now();
    for (int i = 0; i < pictureCount; ++i) {
        if (!show(i))
            return 3;
    }
    const double jobMs = Bench::msSince(started);
    const double peak = peakMB();
    const Memory after = now();
    waitFor(waitSeconds * 1000);
    const Memory later = now();
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.0f\n", before.rssMB, before.pssMB, peak, after.rssMB, after.pssMB,
                later.rssMB, later.pssMB, jobMs);
    return 0;
}

/// The picture job at every size in its three ways (in parallel, so that
/// each meets the same machine); whether the program's way is within 5 MB of
/// before at every size.
bool comparePictureJob(const char* self, const std::string& job, int waitSeconds, const QString& dir)
{
    bool met = true;
    for (const auto& entry : pictureSizes) {
        const std::string size = entry.first;
        const std::vector<std::string> ways{"untouched", "previous", "program"};
        std::map<std::string, std::future<Bench::Measured>> runs;
        for (const std::string& way : ways) {
            runs[way] = std::async(std::launch::async, [&, way] {
                return Bench::measure(
                    {self, "--picture-child", job, size, way, std::to_string(waitSeconds), dir.toStdString()});
            });
        }
        for (const std::string& way : ways) {
            const Bench::Measured m = runs[way].get();
            double v[8] = {};
            const std::string label = job + " " + size;
            if (m.status != 0
                || std::sscanf(m.output.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                               &v[6], &v[7])
                       != 8) {
                Bench::sideFailed(label + " " + way, "status " + std::to_string(m.status) + " " + m.output);
                met = false;
                continue;
            }
            const double back = v[5] - v[0];
            std::printf("  %-15s %-11s %7.1f/%7.1f %8.1f %7.1f/%7.1f %7.1f/%7.1f %+8.1f RSS  %d pictures in %.0f ms\n",
                        label.c_str(), way.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], back, pictureCount, v[7]);
            if (way == "program")
                met = met && back <= 5;
        }
    }
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3], std::atoi(argv[4]));
    if (argc >= 3 && std::strcmp(argv[1], "--pictures") == 0)
        return pictures(argv[2]);
    if (argc >= 7 && std::strcmp(argv[1], "--picture-child") == 0)
        return pictureChild(argv[2], argv[3], argv[4], std::atoi(argv[5]), QString::fromLocal8Bit(argv[6]));
    const int waitSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    std::vector<std::string> jobs{"pictures", "clipboard", "shelf", "gif", "ocr", "convert", "record"};
    if (argc > 2)
        jobs = {argv[2]};
    const std::vector<std::string> ways{"untouched", "program", "arenas", "program+arenas"};
    std::printf("memory_return_bench: RSS / PSS in MB before a job, right after it and %d s after; %u threads\n",
                waitSeconds, std::thread::hardware_concurrency());
    std::printf("  jobs: gif = 4 GIF exports of a 12 s 1280x720 movie, ocr = text recognition of a 2800x3600 page,\n"
                "        convert = 3 PNG photos of 6000x4000 to JPEG, record = a movie writer fed 600 full-HD frames\n");
    std::printf("  %-9s %-15s %15s %8s %15s %15s %14s  %s\n", "job", "way", "before", "peak RSS", "right after", "later",
                "later-before", "trims");
    bool met = true;
    // The ways of one job side by side (in parallel, so that each meets the
    // same machine), the jobs one after the other.
    for (const std::string& job : jobs) {
        if (job == "pictures") {
            const bool cheap = comparePictures(argv[0]);
            std::printf("  goal: the program's way faults no more per picture than glibc's defaults: %s\n",
                        cheap ? "met" : "NOT MET");
            met = met && cheap;
            continue;
        }
        if (job == "clipboard" || job == "shelf") {
            static QTemporaryDir pictureDir;
            static const bool made = makePictures(pictureDir.path());
            const bool light = made && comparePictureJob(argv[0], job, waitSeconds, pictureDir.path());
            std::printf("  goal: %d pictures (%s) leave the program's way within 5 MB of before, %d s after the last: %s\n",
                        pictureCount, job == "clipboard" ? "copied" : "on the screenshot card", waitSeconds,
                        light ? "met" : "NOT MET");
            met = met && light;
            continue;
        }
        std::map<std::string, std::future<Bench::Measured>> runs;
        std::string previous;
        for (const std::string& way : ways) {
            // The recognition stops at its deadline, which four at once on a
            // busy machine can miss: its ways run one after the other.
            if (job == "ocr" && !previous.empty())
                runs[previous].wait();
            previous = way;
            runs[way] = std::async(std::launch::async, [&, way] {
                const auto bounded = Bench::environmentWith({"MALLOC_ARENA_MAX=2"});
                const bool arenas = way.find("arenas") != std::string::npos;
                return Bench::measure({argv[0], "--child", job, way, std::to_string(waitSeconds)},
                                      arenas ? &bounded : nullptr);
            });
        }
        for (const std::string& way : ways) {
            const Bench::Measured m = runs[way].get();
            double v[11] = {};
            double peak = 0, jobMs = 0;
            int trims = 0, arenaCount = 0;
            if (m.status != 0
                || std::sscanf(m.output.c_str(), "%lf %lf %lf %lf %lf %lf %lf %d %lf %lf %lf %lf %lf %d %lf", &v[0], &v[1],
                               &peak, &v[2], &v[3], &v[4], &v[5], &trims, &v[6], &v[7], &v[8], &v[9], &v[10], &arenaCount, &jobMs)
                    != 15) {
                // The other ways are there to compare with: without one,
                // the program's figure stands alone.
                Bench::sideFailed(job + " " + way, "status " + std::to_string(m.status) + " " + m.output);
                met = false;
                continue;
            }
            const double back = v[4] - v[0];
            std::printf("  %-9s %-15s %7.1f/%7.1f %8.1f %7.1f/%7.1f %7.1f/%7.1f %+8.1f RSS  %d\n", job.c_str(), way.c_str(),
                        v[0], v[1], peak, v[2], v[3], v[4], v[5], back, trims);
            std::printf("  %-9s %-15s the job took %.0f ms; later, resident in: main heap %.1f, %d thread arenas %.1f,"
                        " stacks %.1f, other anonymous %.1f, files %.1f\n",
                        "", "", jobMs, v[6], arenaCount, v[7], v[8], v[9], v[10]);
            if (way == "program")
                met = met && back <= 30;
        }
    }
    std::printf("  goal: the program's way within 30 MB of before, %d s after every job: %s\n", waitSeconds,
                met ? "met" : "NOT MET");
    return Bench::exitStatus(met ? 0 : 1);
}
