#pragma once

// Small helpers of the tests that drive an X server from outside.

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <functional>
#include <initializer_list>

namespace X11Tools {

/// Runs a tool, with `input` on its standard input when given, and returns
/// its output; empty when it does not end in 5 s.
inline QString run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isNull()) {
        p.waitForStarted();
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline void xdotool(const QStringList& args)
{
    run(QStringLiteral("xdotool"), args);
}

/// Moves the pointer the way a mouse does: a jump alone is a warp, which no
/// input device reports, so a one-pixel nudge follows.
inline void pointTo(int x, int y)
{
    xdotool({QStringLiteral("mousemove"), QString::number(x + 1), QString::number(y), QStringLiteral("mousemove_relative"),
             QStringLiteral("--"), QStringLiteral("-1"), QStringLiteral("0")});
}

inline void pointTo(const QPoint& p)
{
    pointTo(p.x(), p.y());
}

/// Polls until the condition holds or the time is up (each poll may take
/// long, as tools run in it); the condition's last value.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds)
            return false;
        QTest::qWait(50);
    }
    return true;
}

/// The window the running window manager names as its own
/// (_NET_SUPPORTING_WM_CHECK); empty while none runs.
inline QString windowManagerCheck()
{
    return QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)"))
        .match(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}))
        .captured(1);
}

/// Restarts openbox so it reads the monitors again, and returns once the
/// new instance runs: a window mapped while it restarts is unmapped and
/// mapped again under the test's hands. The old instance's window is marked
/// first, as the new one may get the same id.
inline bool restartWindowManager()
{
    if (!waitFor([] { return !windowManagerCheck().isEmpty(); }, 10000))
        return false;
    const QString mark = QStringLiteral("QUELLIX_OLD_WM");
    run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowManagerCheck(), QStringLiteral("-f"), mark,
                                  QStringLiteral("8s"), QStringLiteral("-set"), mark, QStringLiteral("1")});
    run(QStringLiteral("openbox"), {QStringLiteral("--restart")});
    return waitFor(
        [&mark] {
            const QString now = windowManagerCheck();
            return !now.isEmpty() &&
                   !run(QStringLiteral("xprop"), {QStringLiteral("-id"), now, mark}).contains(QStringLiteral("= "));
        },
        10000);
}

/// The visible windows whose title is exactly the text.
inline QStringList windowsNamed(const QString& title)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                           QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// Where a window is on the screen (its content, without the frame).
inline QRect screenRect(const QString& id)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&info](const char* name) {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

inline void clickAt(const QPoint& p, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
             QString::number(button)});
}

/// Ends the processes a test started: politely, then by force.
inline void endAll(std::initializer_list<QProcess*> processes)
{
    for (QProcess* p : processes) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

#ifdef QUELLIX_BIN_DIR
/// Starts the program with its own data folder and waits until its island
/// shows; false when it does not within 10 s.
inline bool startQuellix(QProcess& app, const QString& appData)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APP_DATA"), appData);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
    return app.waitForStarted() && waitFor([] { return !windowsNamed(QStringLiteral("Quellix Insel")).isEmpty(); }, 10000);
}
#endif

} // namespace X11Tools
