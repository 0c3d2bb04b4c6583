#include "platform/input_tap.h"

#include <QDir>
#include <QMetaObject>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char* const deviceName = "Quellix input";

QStringList eventNodes()
{
    QStringList nodes;
    const QStringList names = QDir(QStringLiteral("/dev/input")).entryList({QStringLiteral("event*")}, QDir::System);
    for (const QString& name : names)
        nodes << QStringLiteral("/dev/input/") + name;
    return nodes;
}

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// A mouse or keyboard worth taking (not a touchpad, a joystick or the
/// program's own virtual device).
bool isPointerOrKeyboard(libevdev* dev)
{
    if (qstrcmp(libevdev_get_name(dev), deviceName) == 0)
        return false;
    const bool mouse = libevdev_has_event_code(dev, EV_REL, REL_X) && libevdev_has_event_code(dev, EV_KEY, BTN_LEFT);
    const bool keyboard = libevdev_has_event_code(dev, EV_KEY, KEY_A) && libevdev_has_event_code(dev, EV_KEY, KEY_SPACE);
    return mouse || keyboard;
}

/// Every device is read on one thread; a watchdog thread gives the devices
/// back when the filter does not return in time, so a stuck program never
/// leaves the user without keyboard and mouse.
class EvdevInputTap final : public InputTap {
public:
    ~EvdevInputTap() override { stop(); }

    bool start(Filter filter) override
    {
        if (m_running)
            return true;
        m_filter = std::move(filter);
        for (const QString& node : eventNodes()) {
            const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            libevdev* dev = nullptr;
            if (libevdev_new_from_fd(fd, &dev) < 0 || !isPointerOrKeyboard(dev)) {
                if (dev)
                    libevdev_free(dev);
                ::close(fd);
                continue;
            }
            m_devices.push_back({fd, dev});
        }
        if (m_devices.empty() || !makeVirtualDevice()) {
            release();
            return false;
        }
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (libevdev_grab(it->dev, LIBEVDEV_GRAB) < 0) {
                libevdev_free(it->dev);
                ::close(it->fd);
                it = m_devices.erase(it);
            } else {
                ++it;
            }
        }
        if (m_devices.empty() || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) < 0) {
            release();
            return false;
        }
        m_stop = false;
        m_busySince = 0;
        m_running = true;
        m_reader = std::thread([this] { read(); });
        m_watchdog = std::thread([this] { watch(); });
        return true;
    }

    void stop() override
    {
        if (!m_running)
            return;
        m_stop = true;
        if (m_wake[1] >= 0)
            (void)!::write(m_wake[1], "x", 1);
        m_reader.join();
        m_watchdog.join();
        m_running = false;
        release();
    }

    bool running() const override { return m_running; }

    void send(const Frame& frame) override
    {
        std::lock_guard guard(m_writeLock);
        if (!m_uinput)
            return;
        for (const Raw& raw : frame)
            libevdev_uinput_write_event(m_uinput, raw.type, raw.code, raw.value);
    }

private:
    struct Device {
        int fd;
        libevdev* dev;
    };

    bool makeVirtualDevice()
    {
        libevdev* proto = libevdev_new();
        libevdev_set_name(proto, deviceName);
        libevdev_enable_event_type(proto, EV_KEY);
        for (unsigned code = KEY_ESC; code < KEY_MAX; ++code) {
            for (const Device& d : m_devices) {
                if (libevdev_has_event_code(d.dev, EV_KEY, code)) {
                    libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
                    break;
                }
            }
        }
        // The keys the tweaks send, whatever the devices have.
        for (unsigned code : {KEY_ESC, KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA, KEY_LEFTSHIFT, KEY_LEFT, KEY_RIGHT, KEY_A,
                              KEY_D, KEY_V, KEY_Q, KEY_W, BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
            libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
        libevdev_enable_event_type(proto, EV_REL);
        for (unsigned code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
            libevdev_enable_event_code(proto, EV_REL, code, nullptr);
        const int rc = libevdev_uinput_create_from_device(proto, LIBEVDEV_UINPUT_OPEN_MANAGED, &m_uinput);
        libevdev_free(proto);
        if (rc < 0)
            m_uinput = nullptr;
        return m_uinput != nullptr;
    }

    void release()
    {
        for (const Device& d : m_devices) {
            libevdev_grab(d.dev, LIBEVDEV_UNGRAB);
            libevdev_free(d.dev);
            ::close(d.fd);
        }
        m_devices.clear();
        {
            std::lock_guard guard(m_writeLock);
            if (m_uinput)
                libevdev_uinput_destroy(m_uinput);
            m_uinput = nullptr;
        }
        for (int& fd : m_wake) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

    void read()
    {
        std::vector<pollfd> fds;
        for (const Device& d : m_devices)
            fds.push_back({d.fd, POLLIN, 0});
        fds.push_back({m_wake[0], POLLIN, 0});
        std::vector<Frame> frames(m_devices.size());
        while (!m_stop) {
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            for (size_t i = 0; i < m_devices.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP)))
                    continue;
                if (fds[i].revents & (POLLERR | POLLHUP))
                    fds[i].fd = -1; // unplugged: poll no more
                input_event ev;
                int rc;
                while ((rc = libevdev_next_event(m_devices[i].dev, LIBEVDEV_READ_FLAG_NORMAL, &ev)) >= 0) {
                    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                        // Events were lost: the state catches up, nothing is replayed.
                        while (libevdev_next_event(m_devices[i].dev, LIBEVDEV_READ_FLAG_SYNC, &ev) == LIBEVDEV_READ_STATUS_SYNC) {
                        }
                        frames[i].clear();
                        continue;
                    }
                    if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
                        deliver(frames[i]);
                        frames[i].clear();
                    } else if (ev.type != EV_SYN && ev.type != EV_MSC) {
                        frames[i].append({ev.type, ev.code, ev.value});
                    }
                }
            }
        }
    }

    void deliver(const Frame& frame)
    {
        if (frame.isEmpty())
            return;
        if (m_stalled) {
            // The devices were given back: the session gets them directly.
            return;
        }
        m_busySince = nowMs();
        const Frame out = m_filter(frame);
        m_busySince = 0;
        send(out);
    }

    void watch()
    {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const qint64 since = m_busySince;
            if (since && !m_stalled && nowMs() - since > stallLimitMs - 50) {
                m_stalled = true;
                for (const Device& d : m_devices)
                    ::ioctl(d.fd, EVIOCGRAB, 0);
                QMetaObject::invokeMethod(this, [this] { Q_EMIT stalled(); }, Qt::QueuedConnection);
            }
        }
    }

    Filter m_filter;
    std::vector<Device> m_devices;
    libevdev_uinput* m_uinput = nullptr;
    std::mutex m_writeLock;
    int m_wake[2] = {-1, -1};
    std::thread m_reader;
    std::thread m_watchdog;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_stalled{false};
    std::atomic<qint64> m_busySince{0};
    bool m_running = false;
};

} // namespace

QString InputTap::missingAccess()
{
    QStringList missing;
    bool readable = false;
    for (const QString& node : eventNodes())
        readable = readable || ::access(node.toLocal8Bit().constData(), R_OK) == 0;
    if (!readable)
        missing << QStringLiteral("Lesezugriff auf /dev/input/event*");
    if (::access("/dev/uinput", W_OK) != 0)
        missing << QStringLiteral("Schreibzugriff auf /dev/uinput");
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Es fehlt: %1.").arg(missing.join(QStringLiteral(" und ")));
}

std::unique_ptr<InputTap> InputTap::create()
{
    if (!missingAccess().isEmpty())
        return nullptr;
    return std::make_unique<EvdevInputTap>();
}
