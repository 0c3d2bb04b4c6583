// The window-system layer against the tools a user would reach for, on a
// running X server with a window manager (run under Xvfb and openbox):
//   - listing 200 windows with pid, class and geometry vs `wmctrl -lGpx`;
//   - arranging 50 windows in a row vs a loop of `wmctrl -i -r ID -e …`,
//     both sides as processes started for it and counted whole (ours one,
//     wmctrl one per window);
//   - a picture of a 1920 × 1080 window with its frame, fitted into
//     640 × 400, vs `import -frame -window ID -resize WxH!` asked for the
//     very size ours came out at (both pictures of the same frame at the
//     same size).
// For listing and the picture, each tool's own start (its process, its
// libraries, its connection to the X server) is measured by the same tool
// doing next to nothing (`wmctrl -d`, `import` of a 1 × 1 window) and
// subtracted, once per call; the outputs
// are compared (the windows listed, the frames reached, the picture's
// size). Interleaved rounds, medians and ratios.
//
//     window_system_bench [rounds]      (default 15)

#include "kit/linara_math.h"
#include "platform/x11/window_system_x11.h"

#include "bench_process.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        Bench::sideFailed((program + QLatin1Char(' ') + args.join(QLatin1Char(' '))).left(60).toStdString(),
                          "exit code " + std::to_string(p.exitCode()));
    return p.readAllStandardOutput();
}

/// Plain top-level windows with titles, mapped for the window manager.
std::vector<xcb_window_t> makeWindows(xcb_connection_t* c, int count, int width, int height)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::vector<xcb_window_t> out;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(i % 40 * 10), int16_t(i % 30 * 10),
                          uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        const QByteArray title = "Bench " + QByteArray::number(i);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                            title.constData());
        const char cls[] = "bench\0Bench";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
        xcb_map_window(c, w);
        out.push_back(w);
    }
    xcb_flush(c);
    return out;
}

void destroy(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
{
    for (xcb_window_t w : windows)
        xcb_destroy_window(c, w);
    xcb_flush(c);
}

bool waitForClients(X11WindowSystem& ws, int atLeast)
{
    for (int i = 0; i < 200; ++i) {
        if (ws.clients().size() >= atLeast)
            return true;
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
    return false;
}

/// Whether every window is viewable (mapped, its parents too) within 10 s.
bool viewable(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
{
    for (int i = 0; i < 200; ++i) {
        bool all = true;
        for (xcb_window_t w : windows) {
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            all = all && a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
        }
        if (all)
            return true;
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "arrange") == 0) {
        // id x y width height, for each window: the frames to reach.
        QGuiApplication app(argc, argv);
        X11WindowSystem ws;
        if (!ws.available() || (argc - 2) % 5 != 0)
            return 1;
        // What the resident program knows before it moves anything: the
        // windows and their frames.
        (void)ws.clients();
        for (int i = 2; i + 4 < argc; i += 5)
            ws.move(quint32(std::strtoul(argv[i], nullptr, 10)),
                    QRect(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]), std::atoi(argv[i + 4])));
        // A round trip before leaving, as wmctrl's closing of its display
        // makes one: the server has every request then.
        (void)ws.clients();
        return 0;
    }
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    X11WindowSystem ws;
    if (!ws.available()) {
        std::fprintf(stderr, "needs an X server with a window manager\n");
        return 1;
    }
    for (const char* tool : {"wmctrl", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            std::fprintf(stderr, "needs %s\n", tool);
            return 1;
        }
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::vector<double> start;
    for (int i = 0; i < rounds; ++i)
        start.push_back(timeMs([] { runTool(QStringLiteral("wmctrl"), {QStringLiteral("-d")}); }));
    const double wmctrlStart = median(start);
    std::printf("wmctrl's start (wmctrl -d): %.2f ms, taken off once per call\n", wmctrlStart);

    // 1. Listing.
    const int before = int(ws.clients().size());
    auto many = makeWindows(c, 200, 120, 80);
    if (!waitForClients(ws, before + 200)) {
        std::fprintf(stderr, "the window manager did not take the windows\n");
        return 1;
    }
    std::vector<double> ours, theirs;
    int ourCount = 0, theirCount = 0;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(timeMs([&] {
            ourCount = 0;
            for (const ClientWindow& w : ws.clients())
                ourCount += w.wmClass == QLatin1String("Bench");
        }));
        QByteArray listing;
        theirs.push_back(timeMs([&] { listing = runTool(QStringLiteral("wmctrl"), {QStringLiteral("-lGpx")}); }) - wmctrlStart);
        theirCount = int(listing.count("bench.Bench"));
    }
    // A ratio only while every side so far worked.
    const auto ratio = [](double r) {
        return Bench::runVoid() ? std::string("void") : QString::asprintf("%.2f×", r).toStdString();
    };
    if (ourCount != 200 || theirCount != 200)
        Bench::sideFailed("list 200 windows", "found " + std::to_string(ourCount) + " and " + std::to_string(theirCount));
    std::printf("list 200 windows:      %8.2f ms   wmctrl -lGpx %8.2f ms   quellix / tool %s  (windows found: %d and %d)\n",
                median(ours), median(theirs), ratio(median(ours) / std::max(0.001, median(theirs))).c_str(), ourCount,
                theirCount);

    // 2. Arranging 50 of them.
    QList<quint32> fifty;
    for (const ClientWindow& w : ws.clients()) {
        if (w.wmClass == QLatin1String("Bench") && fifty.size() < 50)
            fifty << w.id;
    }
    const QRectF area(0, 0, 1920, 1080);
    ours.clear();
    theirs.clear();
    // Where each of the fifty is, as the window system reports it.
    const auto frames = [&] {
        QList<QRect> out;
        for (const ClientWindow& w : ws.clients())
            if (fifty.contains(w.id))
                out << w.frame;
        return out;
    };
    QHash<quint32, QMargins> extents;
    for (const ClientWindow& w : ws.clients())
        extents.insert(w.id, w.extents);
    // Both sides are processes started for the arrangement and counted
    // whole: ours is this bench in its "arrange" mode (one process, the
    // program's window-system layer, fifty moves), theirs one wmctrl per
    // window, as wmctrl moves one window a call.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    bool sameFrames = true;
    for (int i = 0; i < rounds; ++i) {
        const QList<QRectF> targets = LinaraMath::grid(int(fifty.size()), area, 8 + i % 2);
        std::vector<std::string> mine{self, "arrange"};
        QList<QStringList> calls;
        for (int k = 0; k < fifty.size(); ++k) {
            const QRect f = *LinaraMath::windowFrame(targets.at(k));
            for (int v : {int(fifty.at(k)), f.x(), f.y(), f.width(), f.height()})
                mine.push_back(std::to_string(v));
            // wmctrl places the frame's corner and sizes the client inside it.
            const QMargins e = extents.value(fifty.at(k));
            calls << QStringList{QStringLiteral("-i"), QStringLiteral("-r"), QString::number(fifty.at(k)), QStringLiteral("-e"),
                                 QStringLiteral("0,%1,%2,%3,%4")
                                     .arg(f.x())
                                     .arg(f.y())
                                     .arg(f.width() - e.left() - e.right())
                                     .arg(f.height() - e.top() - e.bottom())};
        }
        // The frames once the window manager has applied every move: four
        // reads a tenth of a second apart agree (at most five seconds).
        const auto settled = [&] {
            QList<QRect> last = frames();
            for (int k = 0, same = 0; k < 50 && same < 3; ++k) {
                QThread::msleep(100);
                QCoreApplication::processEvents();
                const QList<QRect> now = frames();
                same = now == last ? same + 1 : 0;
                last = now;
            }
            return last;
        };
        const auto moveBack = [&] {
            for (int k = 0; k < fifty.size(); ++k)
                ws.move(fifty.at(k), QRect(0, 0, 120, 80));
            (void)settled();
        };
        QList<QRect> oursReached, theirsReached;
        const auto runOurs = [&] {
            moveBack();
            const Bench::Measured m = Bench::measure(mine);
            ours.push_back(m.status == 0 ? m.ms : -1);
            oursReached = settled();
        };
        const auto runTheirs = [&] {
            moveBack();
            theirs.push_back(timeMs([&] {
                for (const QStringList& call : calls)
                    runTool(QStringLiteral("wmctrl"), call);
            }));
            theirsReached = settled();
        };
        if (i % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        sameFrames = sameFrames && ours.back() >= 0 && oursReached == theirsReached;
        for (qsizetype k = 0; k < std::min(oursReached.size(), theirsReached.size()); ++k) {
            if (oursReached.at(k) != theirsReached.at(k)) {
                const QRect a = oursReached.at(k), b = theirsReached.at(k);
                std::printf("  round %d: window %lld differs: ours %d,%d %dx%d, wmctrl %d,%d %dx%d\n", i + 1,
                            static_cast<long long>(k), a.x(), a.y(), a.width(), a.height(), b.x(), b.y(), b.width(), b.height());
                break;
            }
        }
        std::printf("  round %d: ours %.1f ms, wmctrl loop %.1f ms\n", i + 1, ours.back(), theirs.back());
    }
    if (!sameFrames)
        Bench::sideFailed("arrange 50 windows", "the sides reached different frames, or ours failed");
    std::printf("arrange 50 windows:    %8.2f ms   wmctrl loop  %8.2f ms   quellix / tool %s  (each side processes "
                "started for it, counted whole: ours one, wmctrl fifty; %s)\n",
                median(ours), median(theirs), ratio(median(ours) / std::max(0.001, median(theirs))).c_str(),
                sameFrames ? "same frames reached" : "FRAMES DIFFER");
    destroy(c, many);

    // 3. A picture of a large window; import's start is its picture of a
    // one-pixel window.
    // Window pictures are kept only while a lease is held.
    const WindowSystem::PictureLease pictures = ws.keepPictures();
    auto big = makeWindows(c, 1, 1920, 1080);
    auto tiny = makeWindows(c, 1, 1, 1);
    // Pictures are taken once both windows are managed and on the screen.
    if (!waitForClients(ws, before + 2) || !viewable(c, {big.front(), tiny.front()})) {
        Bench::sideFailed("1920×1080 picture", "the windows to picture did not show within 10 s");
        return Bench::exitStatus();
    }
    const auto import = [](quint32 id, const QString& size) {
        return runTool(QStringLiteral("import"), {QStringLiteral("-frame"), QStringLiteral("-window"), QString::number(id),
                                                  QStringLiteral("-resize"), size, QStringLiteral("png:-")});
    };
    ours.clear();
    theirs.clear();
    start.clear();
    // import is asked for exactly the size ours gives (the frame's shape
    // fitted into 640 × 400), so that both scale to the same picture.
    const QSize ourSize = ws.picture(big.front(), QSize(640, 400)).size();
    const QString exact = QStringLiteral("%1x%2!").arg(ourSize.width()).arg(ourSize.height());
    QSize theirSize;
    bool sameSize = !ourSize.isEmpty();
    for (int i = 0; i < rounds; ++i) {
        QSize mine;
        ours.push_back(timeMs([&] { mine = ws.picture(big.front(), QSize(640, 400)).size(); }));
        QByteArray png;
        theirs.push_back(timeMs([&] { png = import(big.front(), exact); }));
        theirSize = QImage::fromData(png).size();
        sameSize = sameSize && mine == ourSize && theirSize == ourSize;
        start.push_back(timeMs([&] { import(tiny.front(), QStringLiteral("1x1!")); }));
    }
    const double importStart = median(start);
    if (!sameSize)
        Bench::sideFailed("1920×1080 picture", "the pictures differ in size, or a side made none");
    std::printf("1920×1080 picture:     %8.2f ms   import       %8.2f ms   quellix / tool %s  (import's start %.2f ms taken off; "
                "pictures %dx%d and %dx%d%s)\n",
                median(ours), median(theirs) - importStart,
                ratio(median(ours) / std::max(0.001, median(theirs) - importStart)).c_str(),
                importStart, ourSize.width(), ourSize.height(), theirSize.width(), theirSize.height(),
                sameSize ? ", the same size" : ", SIZES DIFFER");
    destroy(c, tiny);
    destroy(c, big);
    xcb_disconnect(c);
    return Bench::exitStatus();
}
