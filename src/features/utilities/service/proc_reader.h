#pragma once

#include "kit/export.h"

#include "features/utilities/rules/listening_ports.h"
#include "features/utilities/rules/proc_sockets.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Reads processes and their listening TCP sockets from /proc (or a tree
/// laid out like it, for tests) and signals processes through a pidfd, so
/// that a pid reused after the check is never hit. Blocking file reads: call
/// it off the main thread. Any thread.
namespace ProcReader {

/// What a listing also remembers per process: its start time, the check
/// that the process signalled later is the one listed.
struct Listing {
    QList<ListeningPorts::Server> servers;
    QHash<qint32, quint64> startTimes;
};

/// Every listening TCP server (IPv4 and IPv6) with its process, by port.
/// Processes of other users whose descriptors cannot be read are missing.
Listing servers(const QString& root = QStringLiteral("/proc"));

/// Every listening TCP socket (IPv4 and IPv6) with its inode: for a real
/// /proc through the kernel's socket diagnostics, else its text tables.
QList<ProcSockets::Listener> listeningSockets(const QString& root = QStringLiteral("/proc"));

/// The program's name as the processes pane shows it: comm, or where the
/// kernel cut that to 15 characters the whole name from the command line;
/// empty when the process is gone.
QString commandName(qint32 pid, const QString& root = QStringLiteral("/proc"));

/// One process now; nothing when it is gone or unreadable.
std::optional<ProcSockets::Process> process(qint32 pid, const QString& root = QStringLiteral("/proc"));

enum class Outcome {
    sent,     ///< the signal was delivered
    changed,  ///< the process is gone, or no longer the one checked
    failed    ///< refused (a pid of 1 or less, our own, no permission)
};

/// Sends `signal` to the server's process when it is still the same process
/// (start time and command) and still listens on that port.
Outcome signalServer(const ListeningPorts::Server& server, quint64 startTime, int signal);
/// Sends `signal` to the process when it is still the one started at
/// `startTime`; 0 accepts any start time.
Outcome signalProcess(qint32 pid, quint64 startTime, int signal);

} // namespace ProcReader

QUELLIX_EXPORT_END
