#pragma once

#include "kit/export.h"

#include "features/utilities/rules/listening_ports.h"

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The kernel's own account of listening TCP servers: the socket tables of
/// /proc/net/tcp and tcp6, joined with the socket descriptors of each
/// process. Pure; the caller reads the files. Any thread.
namespace ProcSockets {

/// A socket in the LISTEN state (0A): its inode and local port.
struct Listener {
    quint64 inode = 0;
    qint64 port = 0;
    friend bool operator==(const Listener&, const Listener&) = default;
};

/// One process as /proc shows it: its command name (comm), its start time
/// in clock ticks since boot (field 22 of stat) and the inodes of its
/// socket descriptors.
struct Process {
    qint32 pid = 0;
    QString command;
    quint64 startTime = 0;
    QSet<quint64> sockets;
};

/// The listening sockets of one table (the header line and malformed lines
/// are skipped; inode 0, a socket no process holds any more, too).
QList<Listener> listeners(QByteArrayView table);

/// The inode of a descriptor link target "socket:[12345]"; nothing for any
/// other target.
std::optional<quint64> socketInode(QByteArrayView linkTarget);

/// The start time of /proc/<pid>/stat; the command name may hold blanks and
/// parentheses, so the fields are counted after the last ")".
std::optional<quint64> startTime(QByteArrayView stat);

/// comm as the kernel writes it, less its line feed.
QString command(QByteArrayView comm);
/// The program's name: comm, unless the kernel cut it to its 15 characters;
/// then the whole name from the command line (its words NUL-separated, as
/// /proc/<pid>/cmdline holds them) that comm begins: the program's, or that
/// of the script an interpreter runs.
QString command(QByteArrayView comm, QByteArrayView cmdline);

/// Every (pid, command, port) whose process holds a listening socket, by
/// port ascending, each once, as ListeningPorts::parse gives them.
QList<ListeningPorts::Server> join(const QList<Listener>& listeners, const QList<Process>& processes);

} // namespace ProcSockets

QUELLIX_EXPORT_END
