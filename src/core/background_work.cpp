#include "core/background_work.h"

#include "core/run.h"

#include <QDeadlineTimer>
#include <QThreadPool>

#include <algorithm>

namespace BackgroundWork {

bool settle(int patienceMs)
{
    const QDeadlineTimer deadline(patienceMs);
    Run::endAll();
    const auto left = [&deadline] { return int(std::max<qint64>(0, deadline.remainingTime())); };
    return QThreadPool::globalInstance()->waitForDone(left()) && Run::waiters().waitForDone(left());
}

} // namespace BackgroundWork
