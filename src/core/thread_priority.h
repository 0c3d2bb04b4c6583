#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

QUELLIX_EXPORT_BEGIN

/// Work that has to keep time (a recording's grab, its writer and its
/// encoders) goes before batch work on crowded cores: its threads ask for a
/// lower nice level for as long as they live, as sound servers do for
/// theirs. The kernel grants it where the process may (CAP_SYS_NICE or
/// RLIMIT_NICE); otherwise the desktop's RealtimeKit on the system bus is
/// asked. Without either the work runs at the ordinary level, as before.
namespace ThreadPriority {

/// The nice level a recording's grab asks for (0 is the ordinary level): it
/// works a few milliseconds a frame, and a grab that comes late is a frame
/// lost.
inline constexpr int grabNice = -10;

/// The level its writer and encoders ask for: ahead of batch jobs at the
/// ordinary level (about three times the share of one), and no further, as
/// the program being recorded runs at the ordinary level too. At the grab's
/// level they took some nine times a job's share whenever they had work, and
/// the recorded window itself missed frames it should have drawn.
inline constexpr int encodeNice = -5;

/// The nice level of work nobody waits for yet that would otherwise take
/// its share of a crowded core from the window: about a tenth of an ordinary
/// thread's share, so that the window's threads, woken, go first, and it
/// still ends on a busy machine. Never for work that holds a lock the window
/// takes too (loading a library holds the dynamic loader's): the window
/// would wait for it at that tenth.
inline constexpr int aheadNice = 10;

enum class Granted {
    kernel,      ///< set at once
    realtimeKit, ///< set by RealtimeKit
    asked,       ///< RealtimeKit was asked; its answer is logged
    refused,     ///< left as it was (the reason in `why`)
};

/// The calling thread's id as the kernel counts it.
pid_t currentThread();

/// Whether the kernel lets this process lower a nice level to `nice`
/// itself (root, or a RLIMIT_NICE that reaches it).
bool kernelGrants(int nice);

/// Raises the calling thread's nice level to `nice` for good (lowering its
/// share is always allowed; raising it back is not): for a thread of its
/// own, never a pool's. The threads it starts afterwards inherit the level.
void lowerCurrent(int nice);

/// The nice level of thread `tid` (a kernel thread id, of any process).
std::optional<int> niceOf(pid_t tid);

/// The name the kernel shows for thread `tid`, as `top -H` lists it.
QByteArray nameOf(pid_t tid);

/// Lowers thread `tid`'s nice level to `nice`. A thread that already runs
/// at that level or below is left alone, and so is one of a program the
/// user started at a raised level (nice above 0): the user asked for it.
/// Where the kernel refuses, RealtimeKit is asked on a pool thread (the
/// caller does not wait for the system bus) and `asked` comes back.
Granted raise(pid_t tid, int nice, QString* why = nullptr);

/// The same, waiting for RealtimeKit's answer where it is asked.
Granted raiseNow(pid_t tid, int nice, QString* why = nullptr);

/// The request to RealtimeKit, waiting for its answer: at the level asked
/// for, or at the lowest RealtimeKit grants when that is higher.
Granted askRealtimeKit(pid_t tid, int nice, QString* why = nullptr);

/// A scope that runs the calling thread at `nice` and under `name` (at most
/// 15 letters) while it opens a library that starts threads of its own (an
/// encoder): those threads inherit that level and name, and show as such in
/// `top -H`. Where RealtimeKit is asked, the scope waits for its answer: one
/// request for all of the new threads, as RealtimeKit answers only so many
/// in a row. The calling thread gets its own level and name back at the end.
class ScopedLevelForNewThreads {
public:
    ScopedLevelForNewThreads(const char* name, int nice);
    ~ScopedLevelForNewThreads();
    ScopedLevelForNewThreads(const ScopedLevelForNewThreads&) = delete;
    ScopedLevelForNewThreads& operator=(const ScopedLevelForNewThreads&) = delete;

private:
    char m_ownName[16] = {};
    std::optional<int> m_ownNice;
};

} // namespace ThreadPriority

QUELLIX_EXPORT_END
