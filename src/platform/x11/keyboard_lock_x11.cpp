#include "platform/fake/keyboard_lock_fake.h"
#include "platform/x11/xcb_util.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcKeyboardLock, "ch.tarnwick.quellix.input")

namespace {

constexpr xcb_keysym_t escapeSym = 0xff1b;

/// XGrabKeyboard on a connection of its own, so the keys never reach Qt's
/// queue (or any window of ours). A thread reads them; it also ungrabs at
/// the limit when the main thread never gets to release().
class X11KeyboardLock final : public KeyboardLock {
public:
    ~X11KeyboardLock() override { release(); }

    bool grab(std::chrono::milliseconds limit) override
    {
        if (m_c)
            return true;
        if (!Xcb::isX11Session())
            return false;
        xcb_connection_t* c = Xcb::ownConnection();
        if (!c)
            return false;
        const xcb_window_t root = Xcb::rootOf(c);
        // A window manager may hold the keyboard for a moment (a menu
        // closing, a key binding): a few tries, 20 ms apart.
        bool grabbed = false;
        for (int attempt = 0; attempt < 10 && !grabbed; ++attempt) {
            if (attempt > 0)
                ::usleep(20'000);
            Xcb::Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
                c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
            grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        }
        if (!grabbed) {
            qCWarning(lcKeyboardLock) << "keyboard grab refused";
            xcb_disconnect(c);
            return false;
        }
        std::set<xcb_keycode_t> escapes;
        if (xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c)) {
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, escapeSym)) {
                for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
                    escapes.insert(*k);
                std::free(codes);
            }
            xcb_key_symbols_free(syms);
        }
        m_c = c;
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_stop = false;
        m_thread = std::thread([this, c, escapes, limit] { readKeys(c, escapes, limit); });
        return true;
    }

    void release() override
    {
        if (!m_c)
            return;
        m_stop = true;
        if (m_wake >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
        }
        if (m_thread.joinable())
            m_thread.join();
        xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        xcb_disconnect(m_c);
        m_c = nullptr;
        if (m_wake >= 0)
            ::close(m_wake);
        m_wake = -1;
    }

    bool isGrabbed() const override { return m_c != nullptr; }

private:
    /// The reading thread: touches nothing of the object but the atomics and
    /// the connection (xcb is thread safe); results go to the main thread.
    void readKeys(xcb_connection_t* c, const std::set<xcb_keycode_t>& escapes, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::set<xcb_keycode_t> held;
        // X repeats a held key as a release and a press with one time stamp.
        xcb_keycode_t releasedCode = 0;
        xcb_timestamp_t releasedAt = 0;
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wake, POLLIN, 0}};
        while (!m_stop) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
                const uint8_t type = ev->response_type & 0x7f;
                if (type == XCB_KEY_PRESS) {
                    auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
                    const bool repeat = held.count(k->detail) > 0
                        || (releasedCode == k->detail && releasedAt == k->time);
                    held.insert(k->detail);
                    releasedCode = 0;
                    const bool escape = escapes.count(k->detail) > 0;
                    // Queued on the object: dropped should it be gone (release()
                    // joins this thread first, so it is not yet).
                    QMetaObject::invokeMethod(
                        this, [this, escape, repeat] { Q_EMIT keyPressed(escape, repeat); }, Qt::QueuedConnection);
                } else if (type == XCB_KEY_RELEASE) {
                    auto* k = reinterpret_cast<xcb_key_release_event_t*>(ev);
                    held.erase(k->detail);
                    releasedCode = k->detail;
                    releasedAt = k->time;
                }
                std::free(ev);
            }
            if (xcb_connection_has_error(c))
                return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // The watchdog: the lock outlived its time, the keyboard goes back.
                xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
                xcb_flush(c);
                qCWarning(lcKeyboardLock) << "keyboard released at its time limit";
                QMetaObject::invokeMethod(this, [this] { Q_EMIT expired(); }, Qt::QueuedConnection);
                return;
            }
            const int wait = int(std::min<qint64>(left.count(), 1000));
            if (::poll(fds, 2, wait) < 0 && errno != EINTR)
                return;
        }
    }

    xcb_connection_t* m_c = nullptr;
    int m_wake = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

QString KeyboardLock::sessionNotice()
{
    return Xcb::isWaylandSession() ? QStringLiteral("Das Sperren der Tastatur braucht eine X11-Sitzung.") : QString();
}

std::unique_ptr<KeyboardLock> KeyboardLock::create()
{
    // Under XWayland a grab would lock out X clients only.
    if (Xcb::isX11Session() && !Xcb::isWaylandSession())
        return std::make_unique<X11KeyboardLock>();
    return std::make_unique<FakeKeyboardLock>(false);
}
