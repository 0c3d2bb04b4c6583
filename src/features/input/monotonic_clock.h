#pragma once

#include "kit/export.h"

#include <QElapsedTimer>

QUELLIX_EXPORT_BEGIN

/// Seconds since the first call on a clock that never jumps (the input
/// tools' timing: lock deadlines, quit waits). Main thread.
inline double monotonicSeconds()
{
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(since.nsecsElapsed()) / 1e9;
}

QUELLIX_EXPORT_END
