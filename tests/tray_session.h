#pragma once

// The real program under a tray host on the test's X server: trayer on the
// top edge, quellix with the given environment, its tray icon found, and its
// tray menu picked by keyboard.

#include "x11_tools.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

struct TraySession {
    QProcess tray;
    QProcess app;
    QRect icon;

    /// False when the tray host, the program or its icon did not come up.
    bool start(const QProcessEnvironment& environment)
    {
        using namespace X11Tools;
        tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                              QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                              QStringLiteral("--width"), QStringLiteral("48"), QStringLiteral("--height"),
                                              QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true")});
        if (!tray.waitForStarted() || !waitFor([] { return !windowsNamed(QStringLiteral("panel")).isEmpty(); }, 10'000))
            return false;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        if (!app.waitForStarted())
            return false;
        const QString panel = windowsNamed(QStringLiteral("panel")).value(0);
        return waitFor(
            [&] {
                const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel});
                const auto m = QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"Quellix\"")).match(tree);
                if (m.hasMatch())
                    icon = screenRect(m.captured(1));
                return m.hasMatch() && icon.width() > 0;
            },
            10'000);
    }

    /// Opens the tray menu and picks the entry `fromBottom` places above the
    /// last one; false when the menu did not open.
    bool pick(int fromBottom)
    {
        using namespace X11Tools;
        const auto shown = [] {
            return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--class"), QStringLiteral("quellix")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .size();
        };
        const qsizetype before = shown();
        clickAt(icon.center(), 3);
        if (!waitFor([&] { return shown() > before; }, 5000))
            return false;
        QTest::qWait(100);
        for (int i = 0; i <= fromBottom; ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("Up")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return true;
    }

    void end() { X11Tools::endAll({&app, &tray}); }
};
