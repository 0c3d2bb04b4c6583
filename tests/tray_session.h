#pragma once

// The real program under a tray host on the test's X server: trayer on the
// top edge, quellix with the given environment, its tray icon found, and its
// tray menu picked by keyboard.

#include "x11_tools.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <functional>

struct TraySession {
    QProcess tray;
    QProcess app;
    QRect icon;
    /// The executable: the build tree's, or an installed copy.
    QString program = QStringLiteral(QUELLIX_BIN_DIR "/quellix");
    /// How the program's output is handled: a test that reads its log
    /// takes its error channel (ForwardedOutputChannel) and reads `app`.
    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel;

    /// False when the tray host, the program or its icon did not come up.
    bool start(const QProcessEnvironment& environment) { return startTray() && startProgram(environment); }

    /// The tray host in the top right corner, as a desktop panel has one;
    /// false when its panel did not show. Now and then it stays unmapped on
    /// a busy machine: with more `attempts`, another one is started then.
    bool startTray(int attempts = 1)
    {
        using namespace X11Tools;
        const QStringList args{QStringLiteral("--edge"),      QStringLiteral("top"),       QStringLiteral("--align"),
                               QStringLiteral("right"),       QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                               QStringLiteral("--width"),     QStringLiteral("48"),          QStringLiteral("--height"),
                               QStringLiteral("24"),          QStringLiteral("--SetDockType"), QStringLiteral("true")};
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (attempt > 0) {
                tray.kill();
                tray.waitForFinished(2000);
                qInfo("no tray panel after 10 s; windows: %s",
                      qPrintable(run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})));
            }
            tray.start(QStringLiteral("trayer"), args);
            if (!tray.waitForStarted())
                return false;
            if (waitFor([] { return !windowsNamed(QStringLiteral("panel")).isEmpty(); }, 10'000))
                return true;
        }
        qInfo("no tray panel; trayer %s, exit %d", tray.state() == QProcess::Running ? "runs" : "ended", tray.exitCode());
        return false;
    }

    /// Starts the program with the environment and finds its icon in the
    /// tray host's panel; false when it did not come up.
    bool startProgram(const QProcessEnvironment& environment)
    {
        using namespace X11Tools;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(channels);
        app.start(program, QStringList());
        if (!app.waitForStarted())
            return false;
        return !findIcon().isEmpty();
    }

    /// Waits for the program's icon in the tray host's panel (its window
    /// there) and notes where it is; its id, or nothing when it did not come.
    QString findIcon(int milliseconds = patience)
    {
        using namespace X11Tools;
        const QString panel = windowsNamed(QStringLiteral("panel")).value(0);
        QString id;
        const bool found = waitFor(
            [&] {
                const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel});
                id = QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"Quellix\"")).match(tree).captured(1);
                if (!id.isEmpty())
                    icon = screenRect(id);
                return !id.isEmpty() && icon.width() > 0;
            },
            milliseconds);
        return found ? id : QString();
    }

    /// Clicks the icon (the left button unless told) until `heard` says the
    /// program took the click. A click the icon's window gets while the
    /// panel still lays it out is lost: it is clicked again, where the icon
    /// now is, once a program slow to answer would have answered.
    bool clickIcon(const std::function<bool()>& heard, int button = 1, int answerMs = 10'000)
    {
        using namespace X11Tools;
        return waitFor([&] {
            findIcon();
            clickAt(icon.center(), button);
            return waitFor(heard, answerMs);
        });
    }

    /// Opens the tray menu and picks the entry `fromBottom` places above the
    /// last one; false when the menu did not open or did not take the keys.
    bool pick(int fromBottom) { return pickWith(QStringLiteral("Up"), fromBottom); }

    /// The same with the entry `fromTop` places below the first one.
    bool pickFromTop(int fromTop) { return pickWith(QStringLiteral("Down"), fromTop); }

    /// Opens the tray menu and goes through it with the arrow key `arrow`:
    /// its first press highlights the entry at that end (Up the last, Down
    /// the first), each of `places` more the next one; Return picks it.
    bool pickWith(const QString& arrow, int places)
    {
        using namespace X11Tools;
        // Right clicks are given until a menu shows, never while one is showing.
        const QStringList before = programWindows();
        QString menu;
        clickIcon([&] { return !(menu = newProgramWindow(before, 0)).isEmpty(); }, 3, 5000);
        if (menu.isEmpty()) {
            qInfo("no tray menu appeared");
            return false;
        }
        // The menu hears the keys once it holds the keyboard, which it takes a
        // moment after it shows. Its first arrow highlights an entry; until
        // the picture shows that, the key went elsewhere and is sent again.
        const QRect area = screenRect(menu);
        const QImage drawn = settled([&] { return grabScreen(area); });
        const bool heard = waitFor([&] {
            xdotool({QStringLiteral("key"), arrow});
            return waitFor([&] { return grabScreen(area) != drawn; }, 5000);
        });
        if (!heard) {
            qInfo("the tray menu never took the keys");
            return false;
        }
        for (int i = 0; i < places; ++i)
            xdotool({QStringLiteral("key"), arrow});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (!waitFor([&] { return !programWindows().contains(menu); })) {
            qInfo("the tray menu stayed open after Return");
            return false;
        }
        return true;
    }

    void end() { X11Tools::endAll({&app, &tray}); }
};
