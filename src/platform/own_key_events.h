#pragma once

#include "kit/export.h"

#include <QList>
#include <QtGlobal>

QUELLIX_EXPORT_BEGIN

/// Key events the program posts itself (the scrolling capture's Page Down
/// presses) bear the program's own mark, so that its key watch never takes
/// them for the user's. XTest events have no field to carry a mark: the
/// poster notes each event here just before it sends it, and the watch,
/// seeing an event of the server's synthetic keyboard, uses up a matching
/// note instead of reporting the event. A note nobody uses lapses after
/// `lifetimeMs`, so a watch started later never drops another program's
/// synthetic keys. Times are a steady clock in milliseconds. Main thread only.
class OwnKeyEvents {
public:
    static constexpr qint64 lifetimeMs = 1000;

    static OwnKeyEvents& shared();

    /// The program is about to send this event (a native key code).
    void posted(quint32 nativeCode, bool down, qint64 nowMs);
    /// Whether an event that arrived is one the program sent; a match uses
    /// up its note. Events of real keyboards (`synthetic` false) are never
    /// the program's.
    bool claim(quint32 nativeCode, bool down, bool synthetic, qint64 nowMs);

    /// Milliseconds of the steady clock the notes use.
    static qint64 now();

private:
    struct Note {
        quint32 code;
        bool down;
        qint64 at;
    };
    QList<Note> m_notes;
};

QUELLIX_EXPORT_END
