#pragma once

// Small helpers of the tests that drive an X server from outside.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <functional>

namespace X11Tools {

/// Runs a tool and returns its output; empty when it does not end in 5 s.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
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
