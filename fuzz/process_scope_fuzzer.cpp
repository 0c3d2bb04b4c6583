// /proc/PID/cgroup files and executable paths of other users' and
// sandboxed processes: the application a cgroup names and the meeting
// application a process is, read without harm. An application id that reads
// is a desktop-file name.
#include "features/meeting/service/meeting_apps.h"
#include "kit/app_scope.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto [first, rest] = FuzzInput::split(FuzzInput::bytes(data, size));
    if (const auto id = AppScope::fromCgroup(rest))
        require(!id->isEmpty() && !id->contains(QLatin1Char('/')));
    (void)AppScope::applicationId(QString::fromUtf8(first));
    if (const auto app = MeetingApps::match(QString::fromUtf8(first), QString::fromUtf8(rest)))
        require(!app->name.isEmpty());
    return 0;
}
