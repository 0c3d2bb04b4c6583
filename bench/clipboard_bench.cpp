// How quickly a copied screenshot reaches the clipboard history, and what
// the copies cost in memory: Quellix against CopyQ on the same X server.
//
// An owner of our own puts a screenshot's PNG (3840 × 2160 unless told
// otherwise) on the clipboard again and again and notes when the history has fetched it completely (the last piece
// of the transfer went out). Each history runs as its own processes; every
// process of a side counts (the program and all it started, such as CopyQ's
// clipboard monitor), as the sum of their proportional set sizes (Pss of
// /proc/<pid>/smaps_rollup). The peak is read after each copy; the memory at
// rest once every process of the side has used less than 1 % of a core for
// a second (the pictures are decoded and stored), never after a fixed time.
// Files the sides write (Quellix's pictures in its cache folder on disk, found
// where the program itself puts them, CopyQ's item files) are shown beside,
// not in, the Pss.
// Process start is outside every measurement. Rounds alternate the two sides;
// prints medians and the ratios Quellix : CopyQ as it goes. Like for like:
// each side is asked how many of the pictures it keeps whole (Quellix's
// picture files, CopyQ's items holding image/png), and the ratios are marked
// when the counts differ. CopyQ keeps pictures only with its image plugin,
// which Debian ships apart (copyq-plugins); without it CopyQ keeps the
// copies' text only and its memory is no yardstick; and it keeps no picture
// with a side over 4096 pixels (a 5K screenshot), so a larger size is marked
// as unlike work before anything is measured.
//
//     clipboard_bench [copies] [rounds] [WIDTHxHEIGHT]
//                                         (default 50, 3 and 3840x2160; needs DISPLAY,
//                                          and copyq for the comparison:
//                                          apt-get install copyq copyq-plugins)

#include "bench_process.h"
#include "core/defaults.h"
#include "features/clipboard/clip_images.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <limits>
#include <vector>

namespace {

/// The largest side of a picture CopyQ keeps: it takes one of 4096 × 4096
/// and none of 4200 × 1000, 1000 × 5120 or 5120 × 2880 (measured with
/// copyq-plugins' image plugin, whatever owner offers it).
constexpr int copyqLargestSide = 4096;

struct Freed {
    void operator()(void* p) const { std::free(p); }
};

/// A screenshot-like picture: flat areas, a gradient and some busy blocks.
QByteArray screenshot(int seed, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 60, 120));
    gradient.setColorAt(1, QColor(200, 210, 230));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random{quint32(seed)};
    for (int i = 0; i < 60; ++i)
        painter.fillRect(random.bounded(size.width() - 320), random.bounded(size.height() - 200), 320, 200,
                         QColor::fromRgb(random.generate()));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    for (int y = 100; y < size.height() - 80; y += 40)
        painter.drawText(200, y, QStringLiteral("Zeile %1 eines Bildschirmfotos, Nummer %2").arg(y).arg(seed));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Owns CLIPBOARD with one PNG and serves it, in pieces when large, until a
/// requestor has taken it whole.
class Owner {
public:
    Owner()
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        m_window = xcb_generate_id(m_c);
        // Its own property changes tell it the server's time.
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_png = atom("image/png");
        m_incr = atom("INCR");
        m_timestamp = atom("TIMESTAMP");
        m_clock = atom("QUELLIX_BENCH_CLOCK");
        m_chunk = std::min<quint32>(xcb_get_maximum_request_length(m_c) * 4 / 2, 256 * 1024);
    }
    ~Owner() { xcb_disconnect(m_c); }

    /// Milliseconds from taking the clipboard until the picture was fetched
    /// whole; -1 when nobody did within the limit.
    double offer(const QByteArray& png, int limitMs)
    {
        m_data = png;
        m_transfers.clear();
        // Taken at a real moment, which TIMESTAMP reports: that is how a
        // history such as CopyQ sees that the clipboard changed hands.
        m_time = serverTime();
        xcb_set_selection_owner(m_c, m_window, m_clipboard, m_time);
        xcb_flush(m_c);
        return pump(limitMs, true);
    }

    /// Goes on answering whoever asks for the picture, as an owner does until
    /// the next copy, until nobody has asked for `quietMs` (at most
    /// `limitMs`): a history may read a copy more than once before it keeps
    /// it (CopyQ reads until two reads agree, so a copy that goes before
    /// that is never kept), and the next copy comes once it is done, at a
    /// person's pace rather than faster than the history can look.
    void serve(int quietMs, int limitMs) { pump(limitMs, false, quietMs); }

    /// Leaves the clipboard empty, so that a history started next finds no
    /// picture there (CopyQ takes what it finds at its start as known and
    /// then ignores the same picture copied again).
    void release()
    {
        m_data.clear();
        m_transfers.clear();
        xcb_set_selection_owner(m_c, XCB_NONE, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        qsizetype sent;
    };

    /// The server's time now: the moment of a change to a property of our own.
    xcb_timestamp_t serverTime()
    {
        xcb_change_property(m_c, XCB_PROP_MODE_APPEND, m_window, m_clock, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_c);
        while (xcb_generic_event_t* raw = xcb_wait_for_event(m_c)) {
            std::unique_ptr<xcb_generic_event_t, Freed> event(raw);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
                if (p->window == m_window && p->atom == m_clock)
                    return p->time;
            }
            m_pending.push_back(std::move(event)); // answered by the next pump
        }
        return XCB_CURRENT_TIME;
    }

    std::unique_ptr<xcb_generic_event_t, Freed> nextEvent()
    {
        if (m_pending.empty())
            return std::unique_ptr<xcb_generic_event_t, Freed>(xcb_poll_for_event(m_c));
        std::unique_ptr<xcb_generic_event_t, Freed> event = std::move(m_pending.front());
        m_pending.pop_front();
        return event;
    }

    /// Answers requests for up to `limitMs`; with `untilWhole`, returns the
    /// milliseconds until the first transfer ended whole (-1: none did);
    /// with `quietMs`, returns once nobody has asked for that long.
    double pump(int limitMs, bool untilWhole, int quietMs = 0)
    {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer quiet;
        quiet.start();
        while (clock.elapsed() < limitMs) {
            if (quietMs > 0 && m_transfers.empty() && quiet.elapsed() >= quietMs)
                return -1;
            std::unique_ptr<xcb_generic_event_t, Freed> event = nextEvent();
            if (!event) {
                QThread::usleep(200);
                continue;
            }
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST || type == XCB_PROPERTY_NOTIFY)
                quiet.start();
            bool whole = false;
            if (type == XCB_SELECTION_REQUEST) {
                auto* r = reinterpret_cast<xcb_selection_request_event_t*>(event.get());
                xcb_atom_t property = r->property == XCB_ATOM_NONE ? r->target : r->property;
                if (m_data.isEmpty() || r->owner != m_window) {
                    property = XCB_ATOM_NONE; // asked of an earlier copy, or after the release
                } else if (r->target == m_targets) {
                    const xcb_atom_t list[] = {m_targets, m_timestamp, m_png};
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 3, list);
                } else if (r->target == m_timestamp) {
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_INTEGER, 32, 1, &m_time);
                } else if (r->target == m_png && m_data.size() <= qsizetype(m_chunk)) {
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r->requestor, property, m_png, 8, quint32(m_data.size()),
                                        m_data.constData());
                    whole = true;
                } else if (r->target == m_png) {
                    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(m_c, r->requestor, XCB_CW_EVENT_MASK, &mask);
                    const quint32 size = quint32(m_data.size());
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r->requestor, property, m_incr, 32, 1, &size);
                    m_transfers.push_back({r->requestor, property, 0});
                } else {
                    property = XCB_ATOM_NONE;
                }
                xcb_selection_notify_event_t n;
                std::memset(&n, 0, sizeof n);
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = r->time;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.property = property;
                xcb_send_event(m_c, 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
                xcb_flush(m_c);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
                if (p->state != XCB_PROPERTY_DELETE)
                    continue;
                for (auto t = m_transfers.begin(); t != m_transfers.end(); ++t) {
                    if (t->requestor != p->window || t->property != p->atom)
                        continue;
                    const qsizetype left = m_data.size() - t->sent;
                    const quint32 piece = quint32(std::min<qsizetype>(left, m_chunk));
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, t->requestor, t->property, m_png, 8, piece,
                                        m_data.constData() + t->sent);
                    xcb_flush(m_c);
                    if (piece == 0) {
                        whole = true;
                        m_transfers.erase(t);
                    } else {
                        t->sent += piece;
                    }
                    break;
                }
            }
            if (whole && untilWhole)
                return double(clock.nsecsElapsed()) / 1e6;
        }
        return -1;
    }

    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, Freed> r(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    xcb_connection_t* m_c;
    xcb_window_t m_window;
    xcb_atom_t m_clipboard, m_targets, m_png, m_incr, m_timestamp, m_clock;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    std::deque<std::unique_ptr<xcb_generic_event_t, Freed>> m_pending;
    quint32 m_chunk;
    QByteArray m_data;
    std::vector<Transfer> m_transfers;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The process and everything it started, found through /proc.
std::vector<qint64> processTree(qint64 root)
{
    std::vector<std::pair<qint64, qint64>> parents; // pid, parent
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.push_back({pid, fields.at(1).toLongLong()});
    }
    std::vector<qint64> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[i])
                tree.push_back(pid);
    return tree;
}

/// Kilobytes of proportional set size of the process and all it started.
double pss(qint64 root)
{
    double sum = 0;
    for (qint64 pid : processTree(root))
        sum += Bench::pssKiB(long(pid));
    return sum;
}

/// Clock ticks of CPU the process and all it started used so far.
qint64 cpuTicks(qint64 root)
{
    qint64 sum = 0;
    for (qint64 pid : processTree(root)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            sum += fields.at(11).toLongLong() + fields.at(12).toLongLong(); // utime, stime
    }
    return sum;
}

/// Waits until the side has used less than 1 % of a core over a whole
/// second (at most `limitMs`); false when it never settled.
bool settle(qint64 root, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    const long hz = sysconf(_SC_CLK_TCK);
    qint64 before = cpuTicks(root);
    while (clock.elapsed() < limitMs) {
        QThread::msleep(1000);
        const qint64 now = cpuTicks(root);
        if ((now - before) * 100 < hz)
            return true;
        before = now;
    }
    return false;
}

/// Kilobytes of the files under the folder.
double folderKb(const QString& path)
{
    double sum = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        sum += double(it.fileInfo().size()) / 1024;
    }
    return sum;
}

struct Result {
    double latency = -1;
    double memory = -1;
    double peak = 0;
    double files = 0;
    int fetched = 0;
    int kept = 0; // pictures the side holds whole at the end
    bool settled = false;
};

/// Picture files of at least `least` bytes under the folder.
int picturesIn(const QString& path, qint64 least)
{
    int count = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        count += it.fileInfo().size() >= least ? 1 : 0;
    }
    return count;
}

/// CopyQ's items holding a picture of at least `least` bytes, as its own
/// command line reports them.
int picturesInCopyQ(const QString& copyq, const QProcessEnvironment& env, qint64 least)
{
    QProcess ask;
    ask.setProcessEnvironment(env);
    ask.start(copyq, {QStringLiteral("eval"),
                      QStringLiteral("var n = 0; for (var i = 0; i < count(); ++i) if (read('image/png', i).length >= %1) ++n; "
                                     "print(n)")
                          .arg(least)});
    if (!ask.waitForFinished(30000))
        return -1;
    bool number = false;
    const int n = QString::fromUtf8(ask.readAllStandardOutput()).trimmed().toInt(&number);
    return number ? n : -1;
}

Result measure(const char* name, QProcess& history, Owner& owner, const QList<QByteArray>& pictures,
               const QStringList& fileFolders)
{
    Result result;
    std::vector<double> times;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const double ms = owner.offer(pictures.at(i), 5000);
        if (ms >= 0) {
            times.push_back(ms);
            ++result.fetched;
        }
        owner.serve(1000, 30000);
        result.peak = std::max(result.peak, pss(history.processId()));
        if ((i + 1) % 10 == 0 || i + 1 == pictures.size())
            std::printf("  %s: %lld copies, Pss now %.0f KiB\n", name, static_cast<long long>(i + 1),
                        pss(history.processId()));
    }
    result.settled = settle(history.processId(), 300000);
    result.latency = median(times);
    result.memory = pss(history.processId());
    result.peak = std::max(result.peak, result.memory);
    for (const QString& folder : fileFolders)
        result.files += folderKb(folder);
    return result;
}

void stop(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
}

void print(const char* name, const Result& r, int copies)
{
    std::printf("%s: %d of %d fetched, %d pictures kept whole, median %.1f ms, Pss at rest %.0f KiB%s, peak %.0f KiB, "
                "files %.0f KiB\n",
                name, r.fetched, copies, r.kept, r.latency, r.memory, r.settled ? "" : " (NOT SETTLED)", r.peak, r.files);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "clipboard_bench needs an X server (DISPLAY)\n");
        return 2;
    }
    // The screenshots are drawn with text, which needs the GUI's fonts; the
    // offscreen platform (for this process only, not the histories it
    // starts) keeps it out of the clipboard it times.
    std::vector<char*> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int count = int(args.size());
    args.push_back(nullptr);
    QGuiApplication app(count, args.data());
    const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QSize size(3840, 2160);
    if (argc > 3) {
        const QList<QByteArray> sides = QByteArray(argv[3]).split('x');
        if (sides.size() == 2)
            size = QSize(sides.at(0).toInt(), sides.at(1).toInt());
        if (size.width() < 640 || size.height() < 400) {
            std::fprintf(stderr, "clipboard_bench: the size is WIDTHxHEIGHT, at least 640x400\n");
            return 2;
        }
    }
    std::printf("preparing %d screenshots of %d x %d ...\n", copies, size.width(), size.height());
    if (size.width() > copyqLargestSide || size.height() > copyqLargestSide)
        std::printf("NOT LIKE FOR LIKE: CopyQ keeps no picture wider or taller than %d pixels (it reads the clipboard, "
                    "finds no image and logs \"Ignoring unchanged clipboard\"); the ratios below compare unlike work\n",
                    copyqLargestSide);
    QList<QByteArray> pictures;
    for (int i = 0; i < copies; ++i)
        pictures << screenshot(i, size);
    std::printf("PNG size %.1f MB each\n", pictures.first().size() / 1e6);
    Owner owner;

    QTemporaryDir scratch;
    const Bench::SessionBus bus(scratch.path().toStdString());
    bus.share();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APP_DATA"), scratch.filePath(QStringLiteral("appdata")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), scratch.filePath(QStringLiteral("cache")));
    // The session's runtime folder where there is one (memory, as in use),
    // a folder of the bench's own below it so that only its files count.
    const QString runtimeBase = qEnvironmentVariable("XDG_RUNTIME_DIR", scratch.path());
    QTemporaryDir runtime(runtimeBase + QStringLiteral("/clipboard-bench-XXXXXX"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    // The program's picture folder under the environment it is given.
    qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString ourPictures = ClipImageFolder::root();
    std::printf("Quellix's pictures: %s\n", qPrintable(ourPictures));
    {
        // Only the clipboard history runs: no island, no other module.
        Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.appdata"));
        suite.set(QStringLiteral("onboarded"), true);
        suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("clipboard")});
        suite.sync();
    }
    const QString copyq = QStandardPaths::findExecutable(QStringLiteral("copyq"));
    if (copyq.isEmpty())
        std::printf("CopyQ not installed: no comparison (apt-get install copyq)\n");

    // A picture counts as kept when its bytes are (about) all there: at least
    // half the smallest PNG offered (a side may encode it anew).
    qint64 least = std::numeric_limits<qint64>::max();
    for (const QByteArray& png : pictures)
        least = std::min<qint64>(least, png.size() / 2);
    std::vector<double> qLatency, qMemory, qPeak, qFiles, cLatency, cMemory, cPeak, cFiles;
    std::vector<double> qKept, cKept;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d of %d\n", round + 1, rounds);
        // The sides take turns going first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (turn + round) % 2 == 0;
            if (!ours && copyq.isEmpty())
                continue;
            owner.release();
            QProcess history;
            history.setProcessEnvironment(env);
            if (ours)
                history.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
            else
                history.start(copyq, QStringList());
            if (!history.waitForStarted() || history.processId() <= 0) {
                // Without a process there is nothing to measure (and the
                // process tree of no process would be the whole system).
                std::fprintf(stderr, "clipboard_bench: %s did not start\n", ours ? "quellix" : "copyq");
                return 1;
            }
            // Start is not measured: the side has come to rest before the first copy.
            settle(history.processId(), 30000);
            const char* name = ours ? "Quellix" : "CopyQ";
            Result r = measure(name, history, owner, pictures,
                               ours ? QStringList{ourPictures}
                                    : QStringList{scratch.filePath(QStringLiteral("config/copyq")),
                                                  scratch.filePath(QStringLiteral("data/copyq"))});
            r.kept = ours ? picturesIn(ourPictures, least) : picturesInCopyQ(copyq, env, least);
            if (!ours)
                QProcess::execute(copyq, {QStringLiteral("exit")});
            stop(history);
            print(name, r, copies);
            if (r.fetched < copies)
                Bench::sideFailed(std::string(name) + " round " + std::to_string(round + 1),
                                  "fetched " + std::to_string(r.fetched) + " of " + std::to_string(copies) + " copies");
            (ours ? qLatency : cLatency).push_back(r.latency);
            (ours ? qMemory : cMemory).push_back(r.memory);
            (ours ? qPeak : cPeak).push_back(r.peak);
            (ours ? qFiles : cFiles).push_back(r.files);
            (ours ? qKept : cKept).push_back(r.kept);
            if (!ours)
                QDir(scratch.filePath(QStringLiteral("config/copyq"))).removeRecursively();
        }
    }
    std::printf("medians over %d rounds, %d copies each (every process of each side counted):\n", rounds, copies);
    std::printf("  Quellix: median %.1f ms, Pss at rest %.0f KiB, peak %.0f KiB, files %.0f KiB\n", median(qLatency),
                median(qMemory), median(qPeak), median(qFiles));
    if (cMemory.empty())
        return Bench::exitStatus();
    std::printf("  CopyQ:   median %.1f ms, Pss at rest %.0f KiB, peak %.0f KiB, files %.0f KiB\n", median(cLatency),
                median(cMemory), median(cPeak), median(cFiles));
    const bool alike = median(qKept) == median(cKept);
    std::printf("compared: %d copies each; pictures kept whole (median): Quellix %.0f, CopyQ %.0f%s\n", copies,
                median(qKept), median(cKept),
                alike ? "" : " -- NOT LIKE FOR LIKE: the sides keep different pictures, the memory ratios compare unlike work");
    if (!Bench::ratiosValid())
        return Bench::exitStatus();
    std::printf("ratios Quellix : CopyQ  latency %.2f  memory at rest %.2f  peak %.2f  (goal: memory at rest <= 1)%s\n",
                median(qLatency) / median(cLatency), median(qMemory) / median(cMemory), median(qPeak) / median(cPeak),
                alike ? "" : " [sides keep different items]");
    std::printf("  with the files each side wrote added: at rest %.2f\n",
                (median(qMemory) + median(qFiles)) / (median(cMemory) + median(cFiles)));
    return Bench::exitStatus();
}
