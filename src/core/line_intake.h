#pragma once

#include "kit/export.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <vector>

QUELLIX_EXPORT_BEGIN

/// The connections of one listening socket whose one request line is still
/// being read, and the rules that keep clients which connect and say nothing,
/// or write a byte now and then, from taking the program's descriptors, its
/// time or the places of the clients that have something to say:
///
/// - at most `most` connections are read at once, each until its deadline;
/// - with that many, a further one is taken from the kernel's queue only
///   while one of them has stalled: it has sent nothing since it was
///   accepted, or its partial line has not grown since, for the grace. A
///   newcomer that brings its whole line leaves at once and costs nobody a
///   place; one that does not takes the place of the connection stalled
///   longest. A client held up between its connect and its write is safe for
///   the grace, one writing a long line as long as it keeps writing; one that
///   writes a byte now and then has stalled most of the time and gives way.
///   While nobody may go, the listener is not watched at all and the
///   newcomers wait in the queue, which is as long as the cap (backlog()):
///   what one round frees is refilled from it, not from clients that wait in
///   connect() for room in the queue;
/// - out of descriptors, accepting pauses for a moment instead of waking the
///   caller again at once (the kernel keeps the listener readable).
///
/// Only peers of the given user are admitted. One thread owns it; every call
/// takes the time, so that its owner's clock decides.
class LineIntake final {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        /// Connections read at once.
        int most;
        /// From accepting a connection to its whole line.
        Clock::duration deadline;
        /// How long a connection that has not sent anything new is safe from
        /// being pushed out.
        Clock::duration grace;
        /// A line this long without its line feed is dropped.
        qint64 lineLimit;
        /// The one user whose processes are admitted.
        uid_t peer;
    };

    /// What the owner of the connections does with them.
    class Receiver {
    public:
        /// A whole line arrived (or the client's input ended after some
        /// bytes, which then are the line); the connection is the receiver's
        /// from now on.
        virtual void lineRead(int fd, QByteArray line) = 0;
        /// The connection is closed right after this call: pushed out, past
        /// its deadline, failed, ended without a byte, or overlong.
        virtual void dropping(int fd) = 0;

    protected:
        ~Receiver() = default;
    };

    /// How long accepting rests when the process is out of descriptors.
    static constexpr Clock::duration exhaustedPause = std::chrono::milliseconds(100);

    /// The length of the kernel's queue for a listener read under `limits`.
    static int backlog(const Limits& limits) { return limits.most; }

    LineIntake(Limits limits, Receiver& receiver);
    /// Closes the connections it still reads, without a word to the receiver.
    ~LineIntake();
    LineIntake(const LineIntake&) = delete;
    LineIntake& operator=(const LineIntake&) = delete;

    /// Accepts what waits on the listening socket (non-blocking), as far as
    /// the rules above allow, and reads what each newcomer sent already.
    void acceptFrom(int listenFD, Clock::time_point now);
    /// Reads what the connection sent so far; does nothing for a descriptor
    /// it does not read.
    void readFrom(int fd, Clock::time_point now);
    /// Drops the connections past their deadline.
    void expire(Clock::time_point now);

    /// Whether the listener should be watched now: false while accepting
    /// rests, and while every place is taken by a connection that has not
    /// stalled yet.
    bool accepting(Clock::time_point now) const;
    /// When the owner should look again without being woken (a deadline, the
    /// end of a rest, a stall that begins while every place is taken); nothing
    /// when nothing is due.
    std::optional<Clock::time_point> nextDue(Clock::time_point now) const;
    /// The connections read now, oldest first.
    std::vector<int> descriptors() const;
    int count() const { return int(m_entries.size()); }

private:
    struct Entry {
        int fd;
        QByteArray data;
        Clock::time_point accepted;
        /// When it was accepted or its line last grew.
        Clock::time_point grew;
    };
    std::vector<Entry>::iterator stalest();
    std::vector<Entry>::const_iterator stalest() const;
    bool mayPushOut(Clock::time_point now) const;
    void read(std::vector<Entry>::iterator entry, Clock::time_point now);
    void drop(std::vector<Entry>::iterator entry);
    void complete(std::vector<Entry>::iterator entry);

    Limits m_limits;
    Receiver& m_receiver;
    std::vector<Entry> m_entries;
    Clock::time_point m_restUntil{};
};

QUELLIX_EXPORT_END
