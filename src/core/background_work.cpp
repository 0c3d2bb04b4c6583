#include "core/background_work.h"

#include "core/defaults.h"
#include "core/run.h"
#include "core/single_instance.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWork, "ch.tarnwick.quellix.work")

namespace BackgroundWork {

bool settle(int patienceMs)
{
    const QDeadlineTimer deadline(patienceMs);
    Run::endAll();
    const auto left = [&deadline] { return int(std::max<qint64>(0, deadline.remainingTime())); };
    return QThreadPool::globalInstance()->waitForDone(left()) && Run::waiters().waitForDone(left());
}

int endProgram(int status, int patienceMs, const std::function<void()>& afterWork)
{
    // The settings are on the disk before anything waits on a worker (a
    // window's place set as it closed among them), and then a copy started
    // meanwhile may run: it reads them as they are now, while this one
    // finishes what its workers do. A store whose file could not be written
    // (another writer holds it) tries again at the very end: until then the
    // lock stays, so no copy starts before what this one has yet to save.
    if (Defaults::syncAll())
        SingleInstance::releaseHeld();
    const bool settled = settle(patienceMs);
    if (afterWork)
        afterWork();
    if (settled)
        return status;
    qCWarning(lcWork) << "background work still running at quit, not waited for";
    // Anything set since is written too: the exit's own writes are skipped.
    Defaults::syncAll();
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace BackgroundWork
