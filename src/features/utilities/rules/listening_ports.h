#pragma once

#include "kit/export.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// Reads the listening TCP servers out of lsof's field output
/// ("-nP -iTCP -sTCP:LISTEN -Fpcn"). Pure and re-entrant; any thread.
namespace ListeningPorts {

/// One listening server. Equal when pid, command and port are equal.
struct Server {
    qint32 pid = 0;
    QString command;
    qint64 port = 0;

    /// For list views: the port alone (two processes on one port share it).
    qint64 id() const { return port; }

    friend bool operator==(const Server&, const Server&) = default;
};

inline size_t qHash(const Server& server, size_t seed = 0)
{
    return qHashMulti(seed, server.pid, server.command, server.port);
}

/// One server per distinct (pid, command, port), by port ascending. Lines it
/// cannot use are skipped; the current pid and command carry over until a
/// later "p" or "c" line replaces them.
QList<Server> parse(const QString& output);

} // namespace ListeningPorts

QUELLIX_EXPORT_END
