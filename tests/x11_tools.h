#pragma once

// Small helpers of the tests that drive an X server from outside.

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QTest>

#include <functional>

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

} // namespace X11Tools
