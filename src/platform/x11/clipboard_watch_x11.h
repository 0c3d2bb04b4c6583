#pragma once

#include "kit/export.h"

#include <memory>

#include "platform/clipboard_watch.h"

#include <QHash>

#include <atomic>
#include <optional>

#include <xcb/xcb.h>

QUELLIX_EXPORT_BEGIN

class QThread;

/// The CLIPBOARD selection under X11: XFixes reports each new owner on a
/// connection of its own, and a worker thread asks the owner for its
/// formats and the one it records, every wait bounded, so a hung owner
/// costs the worker a second and the rest of the program nothing. Writes
/// and clearing go through the toolkit's clipboard.
class X11ClipboardWatch final : public ClipboardWatch {
    Q_OBJECT
public:
    X11ClipboardWatch();
    ~X11ClipboardWatch() override;

    bool available() const override { return m_xfixesEvent != 0; }
    QString notice() const override { return {}; }
    void start() override;
    void stop() override;
    bool hasContent() const override { return m_hasContent.load(); }
    void write(QMimeData* data, ClipboardAccess::Written done) override;
    void clear() override;

    /// How long one answer of the owner may take, and one whole reading.
    static constexpr int answerMs = 1000;
    static constexpr int readingMs = 5000;
    /// The longest a refused claim waits for Qt to see the other owner.
    static constexpr int claimLimitMs = 3000;
    /// The toast when the claim did not take by then.
    static QString claimRefusedText();

private:
    struct Notify {
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    };
    void run();
    void handle(const Notify& notify);
    ClipboardOffer read(const Notify& notify);
    /// The bytes of one format, at most `cap` of them (more: nothing, unless
    /// `truncate`), or nothing when the owner refuses or does not answer.
    std::optional<QByteArray> convert(xcb_atom_t target, xcb_timestamp_t time, qint64 cap, bool truncate);
    std::optional<QByteArray> readIncremental(qint64 cap, bool truncate, qint64 deadline);
    /// The next event of our window or selection until the deadline (ms of
    /// the monotonic clock); XFixes events found on the way are kept in
    /// m_newer. Nothing on timeout or stop.
    xcb_generic_event_t* waitFor(const std::function<bool(xcb_generic_event_t*)>& wanted, qint64 deadline);
    bool noteIfSelectionEvent(xcb_generic_event_t* event);
    /// The clipboard's owner now (main thread too: xcb is thread-safe).
    xcb_window_t owner();
    /// Claims the clipboard again with a copy of `kept` while the owner is
    /// still `replaced` (the server refused the claim), once Qt has handled
    /// that owner's change; after claimLimitMs a toast says it did not take.
    void claimAgain(std::shared_ptr<const QMimeData> kept, xcb_window_t replaced);
    QByteArray atomName(xcb_atom_t atom);

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    quint8 m_xfixesEvent = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    int m_wake = -1;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_hasContent{false};
    /// The resource ids of the toolkit's connection: a clipboard owner among
    /// them is this program, whose changes are never reported.
    quint32 m_ownBase = 0;
    quint32 m_ownMask = 0;
    std::optional<Notify> m_newer; // worker thread only
    QHash<xcb_atom_t, QByteArray> m_names; // worker thread only
};

QUELLIX_EXPORT_END
