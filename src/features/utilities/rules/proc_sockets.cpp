#include "features/utilities/rules/proc_sockets.h"

#include <QHash>

#include <algorithm>

namespace ProcSockets {

namespace {

std::optional<quint64> decimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
    }
    return value;
}

std::optional<quint64> hexadecimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    const quint64 value = text.toByteArray().toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line.at(i) == ' ' || line.at(i) == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line.at(i) != ' ' && line.at(i) != '\t')
            ++i;
        if (i > start)
            out.append(line.sliced(start, i - start));
    }
    return out;
}

} // namespace

QList<Listener> listeners(QByteArrayView table)
{
    QList<Listener> out;
    qsizetype start = 0;
    while (start < table.size()) {
        qsizetype end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        const QList<QByteArrayView> f = fields(table.sliced(start, end - start));
        start = end + 1;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode …
        if (f.size() < 10 || f.at(3) != "0A")
            continue;
        const QByteArrayView local = f.at(1);
        const qsizetype colon = local.lastIndexOf(':');
        if (colon < 0)
            continue;
        const auto port = hexadecimal(local.sliced(colon + 1));
        const auto inode = decimal(f.at(9));
        if (!port || *port > 65535 || !inode || *inode == 0)
            continue;
        out.append({*inode, qint64(*port)});
    }
    return out;
}

std::optional<quint64> socketInode(QByteArrayView linkTarget)
{
    if (!linkTarget.startsWith("socket:[") || !linkTarget.endsWith(']'))
        return std::nullopt;
    return decimal(linkTarget.sliced(8, linkTarget.size() - 9));
}

std::optional<quint64> startTime(QByteArrayView stat)
{
    const qsizetype paren = stat.lastIndexOf(')');
    if (paren < 0)
        return std::nullopt;
    // After the command: state (field 3) … starttime (field 22).
    const QList<QByteArrayView> f = fields(stat.sliced(paren + 1));
    if (f.size() < 20)
        return std::nullopt;
    return decimal(f.at(19));
}

QString command(QByteArrayView comm)
{
    if (comm.endsWith('\n'))
        comm.chop(1);
    return QString::fromUtf8(comm);
}

QString command(QByteArrayView comm, QByteArrayView cmdline)
{
    const QString name = command(comm);
    // The kernel keeps 15 bytes of the name (TASK_COMM_LEN less its end).
    if (name.toUtf8().size() < 15)
        return name;
    for (const QByteArray& word : QByteArray::fromRawData(cmdline.data(), cmdline.size()).split('\0')) {
        const QString whole = QString::fromUtf8(word.mid(word.lastIndexOf('/') + 1));
        if (whole.size() > name.size() && whole.startsWith(name))
            return whole;
    }
    return name;
}

QList<ListeningPorts::Server> join(const QList<Listener>& listeners, const QList<Process>& processes)
{
    QHash<quint64, qint64> portOf;
    for (const Listener& l : listeners)
        portOf.insert(l.inode, l.port);
    QSet<ListeningPorts::Server> servers;
    for (const Process& p : processes) {
        for (const quint64 inode : p.sockets) {
            const auto it = portOf.constFind(inode);
            if (it != portOf.cend())
                servers.insert({p.pid, p.command, *it});
        }
    }
    QList<ListeningPorts::Server> list(servers.cbegin(), servers.cend());
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.port != b.port ? a.port < b.port : a.pid < b.pid;
    });
    return list;
}

} // namespace ProcSockets
