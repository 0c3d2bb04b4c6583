#include "platform/own_key_events.h"

#include <QDeadlineTimer>

OwnKeyEvents& OwnKeyEvents::shared()
{
    static OwnKeyEvents events;
    return events;
}

qint64 OwnKeyEvents::now() { return QDeadlineTimer::current().deadline(); }

void OwnKeyEvents::posted(quint32 nativeCode, bool down, qint64 nowMs)
{
    m_notes.append({nativeCode, down, nowMs});
}

bool OwnKeyEvents::claim(quint32 nativeCode, bool down, bool synthetic, qint64 nowMs)
{
    m_notes.removeIf([nowMs](const Note& n) { return nowMs - n.at > lifetimeMs; });
    if (!synthetic)
        return false;
    // The server delivers events in the order they were sent: the oldest
    // matching note is this event's.
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes.at(i).code == nativeCode && m_notes.at(i).down == down) {
            m_notes.removeAt(i);
            return true;
        }
    }
    return false;
}
