#include "core/line_intake.h"

#include "core/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

bool peerIs(int fd, uid_t user)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials
        && credentials.uid == user;
}

/// Whether a connection waits in the listener's queue, without taking it.
bool queued(int listenFD)
{
    pollfd p{listenFD, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

} // namespace

LineIntake::LineIntake(Limits limits, Receiver& receiver) : m_limits(limits), m_receiver(receiver) {}

LineIntake::~LineIntake()
{
    for (const Entry& e : m_entries)
        UnixSocket::close(e.fd);
}

std::vector<LineIntake::Entry>::iterator LineIntake::oldestSilent()
{
    return std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.data.isEmpty(); });
}

std::vector<LineIntake::Entry>::const_iterator LineIntake::oldestSilent() const
{
    return std::find_if(m_entries.cbegin(), m_entries.cend(), [](const Entry& e) { return e.data.isEmpty(); });
}

bool LineIntake::mayPushOut(Clock::time_point now) const
{
    // In the order they came, so the first silent one is the one silent
    // longest: when its grace has not ended, no later one's has.
    const auto victim = oldestSilent();
    return victim != m_entries.cend() && victim->accepted + m_limits.grace <= now;
}

bool LineIntake::accepting(Clock::time_point now) const
{
    if (now < m_restUntil)
        return false;
    return count() < m_limits.most || mayPushOut(now);
}

std::optional<LineIntake::Clock::time_point> LineIntake::nextDue(Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    const auto consider = [&next](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
    for (const Entry& e : m_entries)
        consider(e.accepted + m_limits.deadline);
    if (now < m_restUntil)
        consider(m_restUntil);
    if (count() >= m_limits.most) {
        const auto victim = oldestSilent();
        if (victim != m_entries.cend())
            consider(victim->accepted + m_limits.grace);
    }
    return next;
}

std::vector<int> LineIntake::descriptors() const
{
    std::vector<int> fds;
    fds.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        fds.push_back(e.fd);
    return fds;
}

void LineIntake::acceptFrom(int listenFD, Clock::time_point now)
{
    // A bounded round, so that the connections already read get their turn.
    for (int round = 0; round < 64; ++round) {
        if (now < m_restUntil)
            return;
        if (count() >= m_limits.most) {
            // Room is made only for a connection that is there.
            if (!mayPushOut(now) || !queued(listenFD))
                return;
            drop(oldestSilent());
        }
        const UnixSocket::Accepted accepted = UnixSocket::accept(listenFD, SOCK_NONBLOCK);
        if (accepted.fd < 0) {
            // The connection stays queued and the listener readable; the
            // connections that finish meanwhile free descriptors.
            if (accepted.exhausted)
                m_restUntil = now + exhaustedPause;
            return;
        }
        const int fd = accepted.fd;
        if (!peerIs(fd, m_limits.peer)) {
            UnixSocket::close(fd);
            continue;
        }
        m_entries.push_back({fd, {}, now});
        // A client writes its line right after connecting: most lines are
        // whole by now and never wait for another round.
        readFrom(fd);
    }
}

void LineIntake::readFrom(int fd)
{
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(), [fd](const Entry& e) { return e.fd == fd; });
    if (entry == m_entries.end())
        return;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more later
        if (n < 0) {
            drop(entry);
            return;
        }
        if (n == 0) {
            // The input ended without a line feed: what came is the line.
            if (entry->data.isEmpty())
                drop(entry);
            else
                complete(entry);
            return;
        }
        if (const void* feed = std::memchr(chunk, '\n', size_t(n))) {
            entry->data.append(chunk, static_cast<const char*>(feed) - chunk);
            complete(entry);
            return;
        }
        entry->data.append(chunk, n);
        if (entry->data.size() >= m_limits.lineLimit) {
            drop(entry); // longer than any request may be
            return;
        }
    }
}

void LineIntake::expire(Clock::time_point now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->accepted + m_limits.deadline <= now) {
            const auto at = it - m_entries.begin();
            drop(it);
            it = m_entries.begin() + at;
        } else {
            ++it;
        }
    }
}

void LineIntake::drop(std::vector<Entry>::iterator entry)
{
    const int fd = entry->fd;
    m_entries.erase(entry);
    m_receiver.dropping(fd);
    UnixSocket::close(fd);
}

void LineIntake::complete(std::vector<Entry>::iterator entry)
{
    const int fd = entry->fd;
    QByteArray line = std::move(entry->data);
    m_entries.erase(entry);
    m_receiver.lineRead(fd, std::move(line));
}
