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
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace IslandOnScreen {

using X11Tools::pointTo;
using X11Tools::run;
using X11Tools::xdotool;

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
    }
    int presses = 0;
    QPoint last;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        last = e->globalPosition().toPoint();
    }
};

/// What `grab` shows once springs, fades and layout have finished: three
/// grabs in a row, 150 ms apart, that agree.
template<typename Grab>
QImage settled(Grab grab)
{
    QImage last = grab();
    int same = 0;
    for (int i = 0; i < 60 && same < 2; ++i) {
        QTest::qWait(150);
        const QImage now = grab();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

/// The boxes of connected pixels near the island's accent colour.
inline QList<QRect> accentAreas(const QImage& image)
{
    const QColor accent = IslandPalette::notch().accent;
    const int w = image.width(), h = image.height();
    auto near = [&](int x, int y) {
        const QColor c(image.pixel(x, y));
        return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) + std::abs(c.blue() - accent.blue()) < 40;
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

/// Reference pictures for people: written only when asked for.
inline void keep(const QImage& image, const char* name)
{
    const QString dir = qEnvironmentVariable("QUELLIX_ISLAND_SHOTS");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QLatin1String(name)));
}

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

    Program()
    {
        env.insert(QStringLiteral("APP_DATA"), data.filePath(QStringLiteral("appdata")));
    }
    ~Program() { stop(); }

    QString appData(const QString& name) const { return data.filePath(QStringLiteral("appdata/") + name); }

    /// Starts it and waits for the island's window; false when none came.
    bool start()
    {
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("agent")});
            suite.set(QStringLiteral("island.mascot"), mascot);
            suite.sync();
        }
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
            10000);
        windowId = windowId.section(QLatin1Char('\n'), 0, 0);
        return found;
    }

    void stop()
    {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        if (!app.waitForFinished(3000)) {
            app.kill();
            app.waitForFinished(3000);
        }
    }
};

} // namespace IslandOnScreen
