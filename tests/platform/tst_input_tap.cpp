// The device tap on the kernel's own virtual devices: a keyboard made with
// uinput is taken over, the filter drops one key, and the program's virtual
// device sends the rest. Needs read access to /dev/input and write access to
// /dev/uinput; skipped (naming what is missing) without them.

#include "platform/input_tap.h"
#include "support/patience.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

/// The node of the input device with this name; empty when there is none.
QString nodeNamed(const char* name)
{
    for (const QString& entry : QDir(QStringLiteral("/dev/input")).entryList({QStringLiteral("event*")}, QDir::System)) {
        const QString node = QStringLiteral("/dev/input/") + entry;
        const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        libevdev* dev = nullptr;
        const bool match = fd >= 0 && libevdev_new_from_fd(fd, &dev) == 0 && qstrcmp(libevdev_get_name(dev), name) == 0;
        if (dev)
            libevdev_free(dev);
        if (fd >= 0)
            ::close(fd);
        if (match)
            return node;
    }
    return QString();
}

} // namespace

class TstInputTap final : public QObject {
    Q_OBJECT
    libevdev_uinput* m_source = nullptr;

    void write(int code, int value)
    {
        libevdev_uinput_write_event(m_source, EV_KEY, code, value);
        libevdev_uinput_write_event(m_source, EV_SYN, SYN_REPORT, 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString missing = InputTap::missingAccess();
        if (!missing.isEmpty() && QFileInfo::exists(QStringLiteral("/dev/uinput")))
            QSKIP(qPrintable(missing));
        if (!QFileInfo::exists(QStringLiteral("/dev/uinput")))
            QSKIP("no /dev/uinput on this machine (uinput module not loaded)");
        libevdev* proto = libevdev_new();
        libevdev_set_name(proto, "tap test keyboard");
        libevdev_enable_event_type(proto, EV_KEY);
        for (int code = KEY_ESC; code <= KEY_SPACE; ++code)
            libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
        QCOMPARE(libevdev_uinput_create_from_device(proto, LIBEVDEV_UINPUT_OPEN_MANAGED, &m_source), 0);
        libevdev_free(proto);
        QTRY_VERIFY_WITH_TIMEOUT(!nodeNamed("tap test keyboard").isEmpty(), patience);
    }
    void cleanupTestCase()
    {
        if (m_source)
            libevdev_uinput_destroy(m_source);
    }

    void filteredKeysLeaveThroughTheVirtualDevice()
    {
        auto tap = InputTap::create();
        QVERIFY(tap);
        QVERIFY(tap->start([](const InputTap::Frame& frame) {
            InputTap::Frame out;
            for (const InputTap::Raw& raw : frame) {
                if (!(raw.type == EV_KEY && raw.code == KEY_B))
                    out.append(raw);
            }
            out.append({EV_SYN, SYN_REPORT, 0});
            return out;
        }));
        QString node;
        QTRY_VERIFY_WITH_TIMEOUT(!(node = nodeNamed("Quellix input")).isEmpty(), patience);
        const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        write(KEY_B, 1);
        write(KEY_B, 0);
        write(KEY_A, 1);
        write(KEY_A, 0);
        QList<int> keys;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            input_event ev;
            while (::read(fd, &ev, sizeof ev) == sizeof ev) {
                if (ev.type == EV_KEY)
                    keys << ev.code * 10 + ev.value;
            }
            return keys.size() >= 2;
        }(), patience);
        ::close(fd);
        QCOMPARE(keys, (QList<int>{KEY_A * 10 + 1, KEY_A * 10}));
        tap->stop();
    }

    void devicesPluggedInWhileRunningAreTakenAndLetGo()
    {
        auto tap = InputTap::create();
        QVERIFY(tap);
        QVERIFY(tap->start([](const InputTap::Frame& frame) { return frame; }));
        const int before = tap->deviceCount();
        QString node;
        QTRY_VERIFY_WITH_TIMEOUT(!(node = nodeNamed("Quellix input")).isEmpty(), patience);
        const int out = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(out >= 0);

        libevdev* proto = libevdev_new();
        libevdev_set_name(proto, "tap test keyboard later");
        libevdev_enable_event_type(proto, EV_KEY);
        for (int code = KEY_ESC; code <= KEY_SPACE; ++code)
            libevdev_enable_event_code(proto, EV_KEY, code, nullptr);
        libevdev_uinput* later = nullptr;
        QCOMPARE(libevdev_uinput_create_from_device(proto, LIBEVDEV_UINPUT_OPEN_MANAGED, &later), 0);
        libevdev_free(proto);
        QTRY_COMPARE_WITH_TIMEOUT(tap->deviceCount(), before + 1, patience);
        // Taken: nobody else can grab it now.
        const int fd = ::open(nodeNamed("tap test keyboard later").toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QVERIFY(::ioctl(fd, EVIOCGRAB, 1) < 0);
        ::close(fd);

        // A key held while the keyboard is pulled out comes up.
        libevdev_uinput_write_event(later, EV_KEY, KEY_A, 1);
        libevdev_uinput_write_event(later, EV_SYN, SYN_REPORT, 0);
        QList<int> keys;
        const auto readKeys = [&] {
            input_event ev;
            while (::read(out, &ev, sizeof ev) == sizeof ev) {
                if (ev.type == EV_KEY)
                    keys << ev.code * 10 + ev.value;
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT((readKeys(), keys.contains(KEY_A * 10 + 1)), patience);
        libevdev_uinput_destroy(later);
        QTRY_COMPARE_WITH_TIMEOUT(tap->deviceCount(), before, patience);
        QTRY_VERIFY_WITH_TIMEOUT((readKeys(), keys.contains(KEY_A * 10)), patience);
        QVERIFY(tap->running());
        ::close(out);
        tap->stop();
    }

    void aStalledFilterLosesTheDevices()
    {
        auto tap = InputTap::create();
        QVERIFY(tap);
        QSignalSpy stalled(tap.get(), &InputTap::stalled);
        // The filter hangs until the test lets it go (at the latest after the
        // patience), far past the tap's limit.
        std::atomic<bool> letGo = false;
        QVERIFY(tap->start([&letGo](const InputTap::Frame& frame) {
            for (int waited = 0; !letGo && waited < patience; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return frame;
        }));
        write(KEY_A, 1);
        // Given back while the filter still hangs: the source device can be
        // grabbed again.
        QTRY_VERIFY_WITH_TIMEOUT(stalled.count() == 1, patience);
        const int fd = ::open(nodeNamed("tap test keyboard").toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        QCOMPARE(::ioctl(fd, EVIOCGRAB, 1), 0);
        ::ioctl(fd, EVIOCGRAB, 0);
        ::close(fd);
        letGo = true;
        write(KEY_A, 0);
        tap->stop();
    }
};

QTEST_GUILESS_MAIN(TstInputTap)
#include "tst_input_tap.moc"
