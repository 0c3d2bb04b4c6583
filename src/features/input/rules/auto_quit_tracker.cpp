#include "features/input/rules/auto_quit_tracker.h"

QList<qint64> AutoQuitTracker::pass(const QList<Watched>& watched, double now)
{
    QSet<qint64> running;
    for (const Watched& w : watched)
        running.insert(w.pid);
    m_seenWindow.intersect(running);
    m_emptySince.removeIf([&running](const auto& entry) { return !running.contains(entry.key()); });

    QList<qint64> toQuit;
    for (const Watched& w : watched) {
        if (!w.windows)
            continue;
        if (*w.windows > 0) {
            m_seenWindow.insert(w.pid);
            m_emptySince.remove(w.pid);
            continue;
        }
        if (!m_seenWindow.contains(w.pid))
            continue;
        const auto since = m_emptySince.constFind(w.pid);
        if (since == m_emptySince.constEnd()) {
            m_emptySince.insert(w.pid, now);
        } else if (now - since.value() >= grace) {
            toQuit.append(w.pid);
            m_emptySince.remove(w.pid);
            m_seenWindow.remove(w.pid);
        }
    }
    return toQuit;
}

void AutoQuitTracker::clear()
{
    m_seenWindow.clear();
    m_emptySince.clear();
}
