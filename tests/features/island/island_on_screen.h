#pragma once

// Drives the real program's island on an X server from outside, as a user
// meets it: starts "quellix" with its own data folder, finds the island's
// window, moves the pointer and clicks with xdotool, keeps pictures.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "ui/island_palette.h"
#include "x11_tools.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace IslandOnScreen {

using X11Tools::pointTo;
using X11Tools::run;
using X11Tools::settled;
using X11Tools::hoverUntilFile;
using X11Tools::xdotool;
using X11Tools::waitFor;

inline void clickAt(const QPoint& p)
{
    pointTo(p.x(), p.y());
    QTest::qWait(150);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

/// The colour of the window below the island: where the island is not, a
/// picture shows this.
inline QColor backdropColour()
{
    return QColor(250, 250, 250);
}

inline bool isBackdrop(QRgb pixel)
{
    return QColor(pixel) == backdropColour();
}

/// A plain light window under the island that counts the clicks it gets.
class Backdrop final : public QWidget {
public:
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, backdropColour());
        setPalette(p);
        setWindowTitle(QStringLiteral("Darunter"));
        setMouseTracking(true);
    }
    int presses = 0;
    QPoint last;
    /// Where the pointer was last seen moving over it: a move the window
    /// sees after a click came after that click, so it tells whether the
    /// click reached it.
    QPoint lastMove;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        last = e->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override { lastMove = e->globalPosition().toPoint(); }
};

/// Opens the island by pointing at the top centre of `screen`, over the
/// backdrop across the top that shows where the island is not; the pointer
/// then rests on the band below the notch, where no card lights up. False
/// when `openShown` never agrees.
template<typename Shown>
bool openOver(Backdrop& backdrop, const QRect& screen, Shown openShown)
{
    backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 280);
    backdrop.show();
    if (!QTest::qWaitForWindowExposed(&backdrop, patience))
        return false;
    pointTo(screen.center().x(), 0);
    if (!QTest::qWaitFor(openShown, patience))
        return false;
    pointTo(screen.center().x(), 18);
    return true;
}

/// The boxes of connected pixels less than `tolerance` steps (the three
/// channels' differences summed) from `colour`.
inline QList<QRect> areasNear(const QImage& image, const QColor& colour, int tolerance)
{
    const int w = image.width(), h = image.height();
    auto near = [&](int x, int y) {
        const QColor c(image.pixel(x, y));
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue())
               < tolerance;
    };
    QList<bool> seen(w * h, false);
    QList<QRect> areas;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[y0 * w + x0] || !near(x0, y0))
                continue;
            QRect box;
            QList<QPoint> todo{{x0, y0}};
            seen[y0 * w + x0] = true;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || seen[q.y() * w + q.x()] || !near(q.x(), q.y()))
                        continue;
                    seen[q.y() * w + q.x()] = true;
                    todo.append(q);
                }
            }
            areas << box;
        }
    }
    return areas;
}

/// The boxes of connected pixels near the island's accent colour.
inline QList<QRect> accentAreas(const QImage& image)
{
    return areasNear(image, IslandPalette::notch().accent, 40);
}

/// Whether one of `areas` is the size of a whole drop target (some 250 ×
/// 125 pixels; growing, it is smaller).
inline bool hasWholeTarget(const QList<QRect>& areas)
{
    return std::any_of(areas.begin(), areas.end(), [](const QRect& r) { return r.width() >= 200 && r.height() >= 100; });
}

/// Whether a picture of the island's middle shows the drop targets of a
/// drag open: a card at its whole size in its full colour (fading in, it is
/// darker; under the pointer, lighter).
inline bool dropTargetsShown(const QImage& middle)
{
    // A card is see-through, drawn on the island's black.
    const QColor card = IslandPalette::notch().card;
    const auto over = [&card](double channel) { return qRound(channel * card.alphaF() * 255); };
    const QColor drawn(over(card.redF()), over(card.greenF()), over(card.blueF()));
    return hasWholeTarget(areasNear(middle, drawn, 6));
}

/// Whether a picture of the island's middle shows a drop target lit in the
/// accent colour at its whole size, as the one under the dragged files is.
inline bool dropTargetLit(const QImage& middle)
{
    return hasWholeTarget(accentAreas(middle));
}

/// How many pixels of `region` are within a few steps of `colour`.
inline int pixelsNear(const QImage& image, const QRect& region, const QColor& colour)
{
    int count = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 30)
                ++count;
        }
    return count;
}

/// Reference pictures for people: written only when asked for.
inline void keep(const QImage& image, const char* name)
{
    const QString dir = qEnvironmentVariable("QUELLIX_ISLAND_SHOTS");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QLatin1String(name)));
}

/// The open island's pages of tiles on the primary screen, as a user
/// reaches them: the pointer at the notch, a click on a page's tab.
struct TilePages {
    QRect screen;

    QRect islandArea() const { return {screen.center().x() - 372, 0, 744, 260}; }
    QImage grab() const
    {
        const QRect a = islandArea();
        return QGuiApplication::primaryScreen()->grabWindow(0, a.x(), a.y(), a.width(), a.height()).toImage();
    }
    // The open panel right of the cards: black, where the closed island shows the desktop.
    bool openShown() const { return X11Tools::panelCovers(grab(), QPoint(660, 150)); }
    /// The centres of the page tabs in a picture of the open island: the
    /// light symbols in the row at the top left, left to right.
    static QList<int> tabCentres(const QImage& image)
    {
        QList<int> out;
        int start = -1, last = -1;
        for (int x = 56; x < std::min(image.width(), 520); ++x) {
            bool ink = false;
            for (int y = 8; y < 26 && !ink; ++y)
                ink = QColor(image.pixel(x, y)).lightness() > 150;
            if (ink) {
                if (start < 0 || x - last > 6) {
                    if (start >= 0)
                        out << (start + last) / 2;
                    start = x;
                }
                last = x;
            }
        }
        if (start >= 0)
            out << (start + last) / 2;
        return out;
    }
    /// The tab the selection pill lies behind, by its place among the tabs
    /// (0 = first), in a picture of the open island: the one whose sides
    /// beside the symbol, still on the 28-point pill, are lightest.
    static int selectedTab(const QImage& image)
    {
        const QList<int> tabs = tabCentres(image);
        int best = -1;
        int bestLight = -1;
        for (int i = 0; i < tabs.size(); ++i) {
            const int light = QColor(image.pixel(tabs.at(i) - 11, 16)).lightness()
                              + QColor(image.pixel(tabs.at(i) + 11, 16)).lightness();
            if (light > bestLight) {
                bestLight = light;
                best = i;
            }
        }
        return best;
    }
    QList<QRect> openPage(int digit) const
    {
        // The pointer at the notch opens the island (a click when it does
        // not); a click on the page's tab picks it (the pages without
        // switched-on tiles have no tab).
        if (!openShown()) {
            pointTo(screen.center().x(), 0);
            if (!waitFor([this] { return openShown(); }, 3000)) {
                clickAt(QPoint(screen.center().x(), 2));
                if (!waitFor([this] { return openShown(); })) {
                    keep(grab(), "not_open.png");
                    return {};
                }
            }
        }
        pointTo(screen.center().x(), 18);
        // The tabs fade in with the content.
        if (!waitFor([this] { return !tabCentres(grab()).isEmpty(); })) {
            keep(grab(), "no_tabs.png");
            return {};
        }
        const QList<int> tabs = tabCentres(settled([this] { return grab(); }));
        if (digit < 1 || digit > tabs.size()) {
            keep(grab(), "no_tab.png");
            return {};
        }
        clickAt(onScreen(QPoint(tabs.at(digit - 1), 16)));
        if (!waitFor([&] { return selectedTab(grab()) == digit - 1; })) {
            keep(grab(), "tab_not_picked.png");
            return {};
        }
        const QImage page = settled([this] { return grab(); });
        keep(page, "page.png");
        return cards(page);
    }
    QPoint onScreen(const QPoint& inIsland) const { return inIsland + islandArea().topLeft(); }

    /// A tile's reference picture: kept like any picture, and written to
    /// tests/data/tiles when QUELLIX_UPDATE_REFERENCE=1.
    static void reference(const QImage& picture, const char* name)
    {
        keep(picture, name);
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            picture.save(QStringLiteral(QUELLIX_TEST_DATA "/tiles/") + QLatin1String(name));
    }

    /// The island's cards in a picture of the open island, left to right: boxes
    /// of the cards' grey on the black panel.
    static QList<QRect> cards(const QImage& image)
    {
        const auto isCard = [&](int x, int y) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            return std::abs(r - g) < 6 && std::abs(g - b) < 6 && r >= 18 && r <= 70;
        };
        QList<QRect> out;
        // Scan rows from the bottom up: the cards' bottom inset is plain card grey.
        for (int y = image.height() - 20; y >= 60 && out.isEmpty(); y -= 2) {
            int start = -1;
            for (int x = 0; x <= image.width(); ++x) {
                const bool card = x < image.width() && isCard(x, y);
                if (card && start < 0)
                    start = x;
                if (!card && start >= 0) {
                    if (x - start >= 100) {
                        int top = y, bottom = y;
                        const int mid = (start + x) / 2;
                        while (top > 0 && isCard(mid - (x - start) / 2 + 4, top - 1))
                            --top;
                        while (bottom < image.height() - 1 && isCard(mid - (x - start) / 2 + 4, bottom + 1))
                            ++bottom;
                        out.append(QRect(QPoint(start, top), QPoint(x - 1, bottom)));
                    }
                    start = -1;
                }
            }
        }
        return out;
    }

    static QString describe(const QList<QRect>& boxes)
    {
        QStringList out;
        for (const QRect& r : boxes)
            out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        return QString::number(boxes.size()) + QStringLiteral(" cards: ") + out.join(QStringLiteral("; "));
    }
};

/// The real program for a user who has been through the welcome window, with
/// the island and the coding agent on.
class Program {
public:
    QProcess app;
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString windowId;
    /// Brisko hangs below the open island and moves; pictures of the island
    /// are taken without him unless a test is about him.
    bool mascot = false;
    /// The modules the user runs.
    QStringList modules{QStringLiteral("island"), QStringLiteral("agent")};
    /// The island's account of what it decided (when the close grace ran
    /// out and what came of it, why the top edge left it shut), as it wrote
    /// it since start(), when `islandLog` was set: a test waits for the line
    /// that says what it checks. The lines go on to the test's output too.
    bool islandLog = false;
    QString log;

    Program()
    {
        env.insert(QStringLiteral("APP_DATA"), data.filePath(QStringLiteral("appdata")));
    }
    ~Program() { stop(); }

    /// The first whole line the island wrote after `from` (a length of
    /// `log`) that holds `what`, once it came; empty when none came within
    /// the patience.
    QString lineAfter(qsizetype from, const QString& what)
    {
        QString found;
        (void)QTest::qWaitFor([&] { return !(found = lineAt(log.indexOf(what, from))).isEmpty(); }, patience);
        return found;
    }

    /// The last whole line the island wrote so far that holds `what`;
    /// empty when there is none.
    QString lastLine(const QString& what) const { return lineAt(log.lastIndexOf(what)); }

    /// Whether the island, since `from`, opened (it said so) without a
    /// dwell on the top edge begun before: by a click or a command.
    bool openedWithoutDwell(qsizetype from)
    {
        const QString opening = lineAfter(from, QStringLiteral("island: opening"));
        if (opening.isEmpty())
            return false;
        return !log.mid(from, log.indexOf(opening, from) - from).contains(QStringLiteral("opening after the dwell"));
    }

    /// The whole line of `log` around `at`, once it has ended; empty for -1.
    QString lineAt(qsizetype at) const
    {
        const qsizetype end = at < 0 ? -1 : log.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            return {};
        const qsizetype begin = log.lastIndexOf(QLatin1Char('\n'), at) + 1;
        return log.mid(begin, end - begin);
    }

    QString appData(const QString& name) const { return data.filePath(QStringLiteral("appdata/") + name); }

    /// Starts it and waits for the island's window; false when none came.
    bool start()
    {
        {
            Defaults suite(programSuite());
            setUpUser(suite, modules);
            suite.set(QStringLiteral("island.mascot"), mascot);
            suite.sync();
        }
        QProcessEnvironment started = env;
        if (islandLog) {
            started.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.island.debug=true"));
            app.setProcessChannelMode(QProcess::SeparateChannels);
            QObject::connect(&app, &QProcess::readyReadStandardError, &app, [this] {
                const QByteArray text = app.readAllStandardError();
                std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
                log += QString::fromUtf8(text);
            });
        } else {
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        app.setProcessEnvironment(started);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        if (!app.waitForStarted())
            return false;
        const bool found = QTest::qWaitFor(
            [this] {
                windowId = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--name"), QStringLiteral("^Quellix Insel$")})
                               .trimmed();
                return !windowId.isEmpty();
            },
            patience);
        windowId = windowId.section(QLatin1Char('\n'), 0, 0);
        return found;
    }

    void stop()
    {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        if (!app.waitForFinished(10'000)) {
            app.kill();
            app.waitForFinished(10'000);
        }
    }
};

/// What a `quellix` command run to its end gave.
struct Finished {
    int status = -1;
    QString out;
    QString err;
};

/// Runs `quellix` with the arguments, the environment and the input to its
/// end, as a user's terminal or a coding agent does.
inline Finished runQuellix(const QProcessEnvironment& env, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(20'000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

/// Why the X server tile tests cannot run here, or empty.
inline QString tileTestsMissing()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("needs an X11 server");
    for (const char* tool : {"xdotool", "xsetroot"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("needs xdotool and xsetroot (scripts/install-deps.sh)");
    return {};
}

/// Starts the program with exactly `tiles` switched on (and the `more`
/// settings) on a light desktop, where the open island shows as black.
inline bool startWithTiles(Program& program, const QStringList& tiles, const QVariantMap& more = {})
{
    {
        Defaults suite(programSuite());
        onlyTiles(suite, tiles);
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            suite.set(it.key(), it.value());
        suite.sync();
    }
    run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#FF8000")});
    return program.start();
}

} // namespace IslandOnScreen
