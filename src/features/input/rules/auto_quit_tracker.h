#pragma once

#include "kit/export.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Which watched applications have closed their last window for long enough
/// to be asked to quit. An application never seen with a window during this
/// run is never asked. Times are seconds of a monotonic clock. Plain value.
class AutoQuitTracker {
public:
    /// One watched process at one pass: its number of windows, or nothing
    /// when they could not be read (it is then left as it was).
    struct Watched {
        qint64 pid = 0;
        std::optional<int> windows;
    };

    /// How long an application must stay without windows.
    static constexpr double grace = 2.0;

    /// One pass over every watched process that runs now, in order; the
    /// processes to ask to quit. Those no longer watched are forgotten.
    QList<qint64> pass(const QList<Watched>& watched, double now);

    /// Forgets everything (the service stopped).
    void clear();

    bool hasSeenWindow(qint64 pid) const { return m_seenWindow.contains(pid); }
    bool isWaiting(qint64 pid) const { return m_emptySince.contains(pid); }

private:
    QSet<qint64> m_seenWindow;
    QHash<qint64, double> m_emptySince;
};

QUELLIX_EXPORT_END
