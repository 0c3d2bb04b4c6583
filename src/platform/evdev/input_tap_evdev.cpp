#include "platform/input_tap.h"

#include "core/module_library.h"
#include "platform/evdev/evdev_module_api.h"

#include <QDir>
#include <QMetaObject>

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

const char* const deviceName = "Quellix input";

const char* const evdevModule = "libquellix_evdev.so";

/// libevdev's functions, from their module: nullptr where it is missing.
const EvdevModuleApi* evdevApi()
{
    return ModuleLibrary::openOnce<EvdevModuleApi>(evdevModule, evdevModuleEntry, evdevModuleVersion, nullptr);
}

/// The same once a tap exists, which it only does with the module.
const EvdevModuleApi& evdev() { return *evdevApi(); }

const char* const inputFolder = "/dev/input";

QStringList eventNodes()
{
    QStringList nodes;
    const QStringList names = QDir(QLatin1String(inputFolder)).entryList({QStringLiteral("event*")}, QDir::System);
    for (const QString& name : names)
        nodes << QLatin1String(inputFolder) + QLatin1Char('/') + name;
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
    if (qstrcmp(evdev().libevdev_get_name(dev), deviceName) == 0)
        return false;
    const bool mouse = evdev().libevdev_has_event_code(dev, EV_REL, REL_X) && evdev().libevdev_has_event_code(dev, EV_KEY, BTN_LEFT);
    const bool keyboard = evdev().libevdev_has_event_code(dev, EV_KEY, KEY_A) && evdev().libevdev_has_event_code(dev, EV_KEY, KEY_SPACE);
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
        std::vector<Device> found;
        for (const QString& node : eventNodes()) {
            if (auto d = openDevice(node))
                found.push_back(*d);
        }
        m_devices = std::move(found);
        if (m_devices.empty() || !makeVirtualDevice()) {
            release();
            return false;
        }
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (evdev().libevdev_grab(it->dev, LIBEVDEV_GRAB) < 0) {
                closeDevice(*it);
                it = m_devices.erase(it);
            } else {
                ++it;
            }
        }
        if (m_devices.empty() || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) < 0) {
            release();
            return false;
        }
        // Devices plugged in later: udev creates the node, then gives it its
        // group and rights; either may be the moment it can be opened.
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, inputFolder, IN_CREATE | IN_ATTRIB) < 0) {
            ::close(m_watch);
            m_watch = -1;
        }
        m_stop = false;
        m_stalled = false;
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
        for (const Raw& raw : frame) {
            evdev().libevdev_uinput_write_event(m_uinput, raw.type, raw.code, raw.value);
            if (raw.type == EV_KEY) {
                if (raw.value)
                    m_down.insert(raw.code);
                else
                    m_down.erase(raw.code);
            }
        }
    }

    int deviceCount() const override
    {
        std::lock_guard guard(m_devicesLock);
        return int(m_devices.size());
    }

private:
    struct Device {
        int fd;
        libevdev* dev;
        QString node;
    };

    /// The device at the node when it is a mouse or keyboard to take.
    static std::optional<Device> openDevice(const QString& node)
    {
        const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        libevdev* dev = nullptr;
        if (evdev().libevdev_new_from_fd(fd, &dev) < 0 || !isPointerOrKeyboard(dev)) {
            if (dev)
                evdev().libevdev_free(dev);
            ::close(fd);
            return std::nullopt;
        }
        return Device{fd, dev, node};
    }

    static void closeDevice(const Device& d)
    {
        evdev().libevdev_grab(d.dev, LIBEVDEV_UNGRAB);
        evdev().libevdev_free(d.dev);
        ::close(d.fd);
    }

    bool makeVirtualDevice()
    {
        libevdev* proto = evdev().libevdev_new();
        evdev().libevdev_set_name(proto, deviceName);
        evdev().libevdev_enable_event_type(proto, EV_KEY);
        for (unsigned code = KEY_ESC; code < KEY_MAX; ++code) {
            for (const Device& d : m_devices) {
                if (evdev().libevdev_has_event_code(d.dev, EV_KEY, code)) {
                    evdev().libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
                    break;
                }
            }
        }
        // A keyboard or mouse plugged in later has the usual keys and buttons
        // (the joystick and tablet button ranges stay out, or the desktop
        // would take the device for one).
        for (unsigned code = KEY_ESC; code <= KEY_MICMUTE; ++code)
            evdev().libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
        for (unsigned code = BTN_LEFT; code <= BTN_TASK; ++code)
            evdev().libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
        // The keys the tweaks send, whatever the devices have.
        for (unsigned code : {KEY_ESC, KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA, KEY_LEFTSHIFT, KEY_LEFT, KEY_RIGHT, KEY_A,
                              KEY_D, KEY_V, KEY_Q, KEY_W, BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
            evdev().libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
        evdev().libevdev_enable_event_type(proto, EV_REL);
        for (unsigned code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
            evdev().libevdev_enable_event_code(proto, EV_REL, code, nullptr);
        const int rc = evdev().libevdev_uinput_create_from_device(proto, LIBEVDEV_UINPUT_OPEN_MANAGED, &m_uinput);
        evdev().libevdev_free(proto);
        if (rc < 0)
            m_uinput = nullptr;
        return m_uinput != nullptr;
    }

    void release()
    {
        {
            std::lock_guard guard(m_devicesLock);
            for (const Device& d : m_devices)
                closeDevice(d);
            m_devices.clear();
        }
        {
            std::lock_guard guard(m_writeLock);
            if (m_uinput)
                evdev().libevdev_uinput_destroy(m_uinput);
            m_uinput = nullptr;
            m_down.clear();
        }
        if (m_watch >= 0)
            ::close(m_watch);
        m_watch = -1;
        for (int& fd : m_wake) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

    /// A node appeared or changed its rights: take it when it is a new
    /// mouse or keyboard. Reader thread.
    void added(const QString& node, std::vector<Frame>& frames)
    {
        for (const Device& d : m_devices) {
            if (d.node == node)
                return;
        }
        auto d = openDevice(node);
        if (!d)
            return;
        // Taken only while the devices are the tap's; after a stall the
        // session keeps them.
        if (m_stalled || evdev().libevdev_grab(d->dev, LIBEVDEV_GRAB) < 0) {
            closeDevice(*d);
            return;
        }
        std::lock_guard guard(m_devicesLock);
        m_devices.push_back(*d);
        frames.emplace_back();
    }

    /// The device at `index` is gone: the keys it held are let go, as if
    /// released, or they would stay down (and what the filter made of them,
    /// such as a key held for right Ctrl, with them). Reader thread.
    void removed(size_t index, std::vector<Frame>& frames)
    {
        const Device gone = m_devices[index];
        {
            std::lock_guard guard(m_devicesLock);
            m_devices.erase(m_devices.begin() + qsizetype(index));
        }
        frames.erase(frames.begin() + qsizetype(index));
        Frame up;
        for (unsigned code = 1; code <= KEY_MAX; ++code) {
            if (!evdev().libevdev_get_event_value(gone.dev, EV_KEY, code))
                continue;
            bool heldElsewhere = false;
            for (const Device& d : m_devices)
                heldElsewhere = heldElsewhere || evdev().libevdev_get_event_value(d.dev, EV_KEY, code);
            if (!heldElsewhere)
                up.append({EV_KEY, quint16(code), 0});
        }
        evdev().libevdev_free(gone.dev);
        ::close(gone.fd);
        if (up.isEmpty())
            return;
        if (!m_stalled) {
            deliver(up);
            return;
        }
        // The filter is out of the way: only what the virtual device holds.
        Frame direct;
        {
            std::lock_guard guard(m_writeLock);
            for (const Raw& raw : up) {
                if (m_down.count(raw.code))
                    direct.append(raw);
            }
        }
        if (!direct.isEmpty()) {
            direct.append({EV_SYN, SYN_REPORT, 0});
            send(direct);
        }
    }

    /// The names inotify reports for the input folder. Reader thread.
    QStringList changedNodes()
    {
        QStringList nodes;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_watch, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(p);
                if (ev->len > 0 && qstrncmp(ev->name, "event", 5) == 0)
                    nodes << QLatin1String(inputFolder) + QLatin1Char('/') + QString::fromLocal8Bit(ev->name);
                p += sizeof(inotify_event) + ev->len;
            }
        }
        nodes.removeDuplicates();
        return nodes;
    }

    void read()
    {
        std::vector<Frame> frames(m_devices.size());
        std::vector<pollfd> fds;
        while (!m_stop) {
            fds.clear();
            for (const Device& d : m_devices)
                fds.push_back({d.fd, POLLIN, 0});
            fds.push_back({m_wake[0], POLLIN, 0});
            fds.push_back({m_watch, POLLIN, 0});
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            std::vector<size_t> gone;
            const size_t count = m_devices.size();
            for (size_t i = 0; i < count; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
                    continue;
                input_event ev;
                int rc;
                while ((rc = evdev().libevdev_next_event(m_devices[i].dev, LIBEVDEV_READ_FLAG_NORMAL, &ev)) >= 0) {
                    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                        // Events were lost: the state catches up, nothing is replayed.
                        while (evdev().libevdev_next_event(m_devices[i].dev, LIBEVDEV_READ_FLAG_SYNC, &ev) == LIBEVDEV_READ_STATUS_SYNC) {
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
                // Unplugged: the kernel says so on the read or on the poll.
                if (rc == -ENODEV || (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)))
                    gone.push_back(i);
            }
            for (auto it = gone.rbegin(); it != gone.rend(); ++it)
                removed(*it, frames);
            if (m_watch >= 0 && (fds.back().revents & POLLIN)) {
                for (const QString& node : changedNodes())
                    added(node, frames);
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
                std::lock_guard guard(m_devicesLock);
                for (const Device& d : m_devices)
                    ::ioctl(d.fd, EVIOCGRAB, 0);
                QMetaObject::invokeMethod(this, [this] { Q_EMIT stalled(); }, Qt::QueuedConnection);
            }
        }
    }

    Filter m_filter;
    // Changed by the reader thread only (and by start and stop while it does
    // not run); the lock is for the watchdog and deviceCount().
    std::vector<Device> m_devices;
    mutable std::mutex m_devicesLock;
    libevdev_uinput* m_uinput = nullptr;
    std::mutex m_writeLock; // guards m_uinput and m_down
    std::set<int> m_down;   // keys the virtual device holds down
    int m_wake[2] = {-1, -1};
    int m_watch = -1; // inotify on the input folder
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
    if (!ModuleLibrary::installed(evdevModule))
        missing << QStringLiteral("die Programmbibliothek %1").arg(QLatin1String(evdevModule));
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Es fehlt: %1.").arg(missing.join(QStringLiteral(" und ")));
}

std::unique_ptr<InputTap> InputTap::create()
{
    if (!missingAccess().isEmpty() || !evdevApi())
        return nullptr;
    return std::make_unique<EvdevInputTap>();
}
