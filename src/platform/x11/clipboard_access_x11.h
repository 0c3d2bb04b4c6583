#pragma once

#include "kit/export.h"

#include "platform/clipboard_access.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

#include <xcb/xcb.h>

QUELLIX_EXPORT_BEGIN

class KeyboardStandIn;

/// The clipboard under an XWayland whose window manager lets X programs at
/// it only with the keyboard (wlroots'): it takes an X program's clipboard
/// only while one of the program's windows has the keyboard when it reads
/// the new owner's formats, and hands the Wayland clipboard to an X program
/// only while it has the keyboard. So each access waits its turn; with no
/// window of ours holding the keyboard, a one-pixel stand-in takes it first
/// (waiting for the focus, within keyboardLimitMs). Before each, the toolkit
/// learns the server's time (its requests would be ignored as older than
/// the clipboard's owner otherwise). A write counts once the window manager
/// has taken our list of formats (it deletes the property it was handed,
/// within takenLimitMs), which shows the compositor heard of it, not that it
/// kept it: such a write is unconfirmed. Whether a window of ours has the
/// keyboard is asked of the X server (its input focus), not of the toolkit,
/// which hears of a change only later. Then the stand-in gives the keyboard
/// back at once.
class XWaylandClipboardAccess final : public ClipboardAccess, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    /// `connection`: Qt's own, whose clipboard this is.
    explicit XWaylandClipboardAccess(xcb_connection_t* connection);
    ~XWaylandClipboardAccess() override;

    void write(QMimeData* data, QObject* context, Written done) override;
    void readText(QObject* context, Reader done) override;
    void peekText(QObject* context, Reader done) override;
    void clear() override;
    bool atOnce() const override { return keyboardHeld(); }
    /// The compositor's side cannot be asked from here: reading the X
    /// selection back would ask ourselves.
    bool confirmsWrites() const override { return false; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    static constexpr int keyboardLimitMs = 2000;
    static constexpr int takenLimitMs = 2000;

private:
    struct Job {
        std::unique_ptr<QMimeData> data; ///< what to write; none: a read
        QPointer<QObject> context;
        bool bound = false; ///< a context was given (and must still live)
        Written written;
        Reader reader;
    };
    void next();
    /// A window of ours has the keyboard: the toolkit learns the server's time.
    void withKeyboard();
    /// The first job is done now.
    void withTime();
    /// Ends the first job, gives the keyboard back and starts the next.
    void finish(bool ok, const ClipboardRead& read = {});
    bool ours(xcb_window_t window) const;
    bool keyboardHeld() const;

    xcb_connection_t* m_c;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_stampAtom = XCB_ATOM_NONE;
    xcb_window_t m_stamp = XCB_WINDOW_NONE;
    bool m_timing = false;
    bool m_again = false; ///< an empty read was tried once more
    quint32 m_ownBase = 0;
    quint32 m_ownMask = 0;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    std::unique_ptr<KeyboardStandIn> m_standIn;
    bool m_took = false;
    QMetaObject::Connection m_focus;
    QTimer m_limit;
    /// A write waits for the window manager to take the formats.
    bool m_awaiting = false;
    xcb_window_t m_requestor = XCB_WINDOW_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
};

QUELLIX_EXPORT_END
