#include "core/line_intake.h"

#include "core/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

} // namespace

LineIntake::LineIntake(Limits limits, Receiver& receiver) : m_limits(limits), m_receiver(receiver) {}

LineIntake::~LineIntake()
{
    for (const Entry& e : m_entries)
        UnixSocket::close(e.fd);
}

std::vector<LineIntake::Entry>::iterator LineIntake::stalest()
{
    return std::min_element(m_entries.begin(), m_entries.end(),
                            [](const Entry& a, const Entry& b) { return a.grew < b.grew; });
}

std::vector<LineIntake::Entry>::const_iterator LineIntake::stalest() const
{
    return std::min_element(m_entries.cbegin(), m_entries.cend(),
                            [](const Entry& a, const Entry& b) { return a.grew < b.grew; });
}

bool LineIntake::mayPushOut(Clock::time_point now) const
{
    // Silent or slow alike: what counts is only how long nothing came.
    const auto victim = stalest();
    return victim != m_entries.cend() && victim->grew + m_limits.grace <= now;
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
        // Once a stall has begun the listener is watched again and wakes
        // the owner; a time gone by would only make it spin.
        const auto victim = stalest();
        if (victim != m_entries.cend() && victim->grew + m_limits.grace > now)
            consider(victim->grew + m_limits.grace);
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
        // Full, a newcomer is taken only when a place can be made for it.
        const bool full = count() >= m_limits.most;
        if (full && !mayPushOut(now))
            return;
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
        m_entries.push_back({fd, {}, now, now});
        // A client writes its line right after connecting: most lines are
        // whole by now, leave at once and never need a place of their own.
        read(m_entries.end() - 1, now);
        if (count() > m_limits.most)
            drop(stalest()); // the newcomer has just grown or begun: never itself
    }
}

void LineIntake::readFrom(int fd, Clock::time_point now)
{
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(), [fd](const Entry& e) { return e.fd == fd; });
    if (entry != m_entries.end())
        read(entry, now);
}

void LineIntake::read(std::vector<Entry>::iterator entry, Clock::time_point now)
{
    const int fd = entry->fd;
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
        entry->grew = now;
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
