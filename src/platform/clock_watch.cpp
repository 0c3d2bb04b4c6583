#include "platform/clock_watch.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <limits>
#include <ctime>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcClock, "ch.tarnwick.quellix.clock")

/// A timer that never runs out but is cancelled whenever the wall clock is
/// set, and an inotify watch on the zone files' folder (a zone file is
/// replaced, not written, so the folder is watched).
class KernelClockWatch final : public ClockWatch {
public:
    explicit KernelClockWatch(const QString& zoneFolder)
    {
        m_timer = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_timer >= 0 && arm()) {
            auto* notifier = new QSocketNotifier(m_timer, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] {
                quint64 expirations = 0;
                // ECANCELED: the clock was set. Either way it is armed anew.
                const bool set = ::read(m_timer, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
                arm();
                if (set)
                    Q_EMIT changed();
            });
        } else {
            qCWarning(lcClock) << "clock changes are not reported:" << std::strerror(errno);
        }
        m_zone = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_zone < 0)
            return;
        ::inotify_add_watch(m_zone, QFile::encodeName(zoneFolder).constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_ONLYDIR);
        auto* notifier = new QSocketNotifier(m_zone, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            alignas(inotify_event) char buffer[4096];
            bool zone = false;
            for (ssize_t n; (n = ::read(m_zone, buffer, sizeof buffer)) > 0;) {
                for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len && (std::strcmp(event->name, "localtime") == 0 || std::strcmp(event->name, "timezone") == 0))
                        zone = true;
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            if (zone) {
                // The C library reads the zone again only when told to.
                ::tzset();
                Q_EMIT changed();
            }
        });
    }

    ~KernelClockWatch() override
    {
        if (m_timer >= 0)
            ::close(m_timer);
        if (m_zone >= 0)
            ::close(m_zone);
    }

private:
    bool arm()
    {
        itimerspec spec{};
        spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
        return ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
    }

    int m_timer = -1;
    int m_zone = -1;
};

} // namespace

std::unique_ptr<ClockWatch> ClockWatch::create(const QString& zoneFolder)
{
    return std::make_unique<KernelClockWatch>(zoneFolder);
}
