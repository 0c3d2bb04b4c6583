#include "platform/x11/clipboard_access_x11.h"

#include "platform/wayland/wl_clipboard.h"
#include "platform/x11/island_x11.h"
#include "platform/x11/xcb_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcClipboardAccess, "ch.tarnwick.quellix.clipboard.access", QtInfoMsg)

XWaylandClipboardAccess::XWaylandClipboardAccess(xcb_connection_t* connection) : m_c(connection)
{
    Xcb::internAtoms(m_c, {"CLIPBOARD", "TARGETS", "QUELLIX_TIME"});
    m_clipboard = Xcb::atom(m_c, "CLIPBOARD");
    m_targets = Xcb::atom(m_c, "TARGETS");
    m_stampAtom = Xcb::atom(m_c, "QUELLIX_TIME");
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    m_ownBase = setup->resource_id_base;
    m_ownMask = setup->resource_id_mask;
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        qCInfo(lcClipboardAccess) << (m_awaiting ? "the compositor did not take the clipboard"
                                      : m_timing ? "the X server did not tell its time"
                                                 : "no window of ours got the keyboard");
        finish(false);
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XWaylandClipboardAccess::~XWaylandClipboardAccess()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool XWaylandClipboardAccess::ours(xcb_window_t window) const
{
    return (window & ~m_ownMask) == m_ownBase;
}

void XWaylandClipboardAccess::write(QMimeData* data, QObject* context, Written done)
{
    Job job;
    job.data.reset(data);
    job.context = context;
    job.bound = context != nullptr;
    job.written = std::move(done);
    m_jobs.push_back(std::move(job));
    next();
}

void XWaylandClipboardAccess::readText(QObject* context, Reader done)
{
    Job job;
    job.context = context;
    job.bound = context != nullptr;
    job.reader = std::move(done);
    m_jobs.push_back(std::move(job));
    next();
}

bool XWaylandClipboardAccess::keyboardHeld() const
{
    // The toolkit's focus window lags behind the server's: it still names a
    // window the compositor took the keys from, and names the stand-in
    // before XWayland hands it the keys. The X server's input focus is what
    // the compositor's window manager set.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
    if (!reply)
        return false;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    return focus != XCB_WINDOW_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT && ours(focus);
}

void XWaylandClipboardAccess::peekText(QObject*, Reader done)
{
    ClipboardRead read;
    if (atOnce())
        read = readToolkitText();
    else
        read.status = ClipboardRead::Status::refused;
    if (done)
        done(read);
}

void XWaylandClipboardAccess::clear()
{
    // Giving the clipboard up needs no keyboard.
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void XWaylandClipboardAccess::next()
{
    if (m_busy || m_jobs.empty())
        return;
    m_busy = true;
    m_again = false;
    if (keyboardHeld()) {
        withKeyboard();
        return;
    }
    if (!m_standIn)
        m_standIn = std::make_unique<KeyboardStandIn>(false);
    // The toolkit hears of the focus from the X server: then the server is
    // asked whether it is ours indeed.
    m_focus = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus && m_busy && !m_awaiting && !m_timing && m_took && keyboardHeld())
            withKeyboard();
    });
    m_took = true;
    m_limit.start(keyboardLimitMs);
    m_standIn->present(m_c);
}

void XWaylandClipboardAccess::withKeyboard()
{
    disconnect(m_focus);
    m_limit.stop();
    // The toolkit stamps its claims and requests with the time of the last
    // X event it handled. While another program had the keyboard none came,
    // and the window manager ignores requests older than its own claim of
    // the clipboard (the server refuses such claims): a property change of
    // our own brings the server's time now.
    if (!m_standIn)
        m_standIn = std::make_unique<KeyboardStandIn>(false);
    m_standIn->create();
    m_stamp = static_cast<xcb_window_t>(m_standIn->winId());
    m_timing = true;
    m_limit.start(takenLimitMs);
    xcb_change_property(m_c, XCB_PROP_MODE_APPEND, m_stamp, m_stampAtom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_c);
}

void XWaylandClipboardAccess::withTime()
{
    m_timing = false;
    m_limit.stop();
    Job& job = m_jobs.front();
    if (!job.data) {
        // The toolkit asks the window manager for the formats and waits for
        // its answer; it comes at once while we have the keyboard.
        const ClipboardRead read = readToolkitText();
        // Where our window is the first X window to get the keyboard, the
        // compositor only then puts its clipboard up for X programs, and
        // the toolkit hears of that owner after the read: once more, past
        // another round trip.
        if (read.status == ClipboardRead::Status::empty && !m_again) {
            m_again = true;
            withKeyboard();
            return;
        }
        finish(true, read);
        return;
    }
    m_awaiting = true;
    m_requestor = XCB_WINDOW_NONE;
    m_limit.start(takenLimitMs);
    QGuiApplication::clipboard()->setMimeData(job.data.release(), QClipboard::Clipboard);
}

void XWaylandClipboardAccess::finish(bool ok, const ClipboardRead& read)
{
    disconnect(m_focus);
    m_limit.stop();
    m_awaiting = false;
    m_timing = false;
    m_requestor = XCB_WINDOW_NONE;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // What the caller does next (a write after a read) finds the keyboard
    // still here.
    if (!job.bound || job.context) {
        if (job.written)
            job.written(ok);
        if (job.reader) {
            ClipboardRead answer = read;
            if (!ok)
                answer.status = ClipboardRead::Status::refused;
            job.reader(answer);
        }
    }
    m_busy = false;
    if (m_took && (m_jobs.empty() || !ok)) {
        m_standIn->hide();
        m_took = false;
    }
    next();
}

bool XWaylandClipboardAccess::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if ((!m_awaiting && !m_timing) || type != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST: {
        // The window manager asks our clipboard for its formats; the toolkit
        // answers in a property of the asking window, which the window
        // manager deletes once it took them.
        auto* r = reinterpret_cast<xcb_selection_request_event_t*>(event);
        if (!m_awaiting || r->selection != m_clipboard || r->target != m_targets || ours(r->requestor) || r->property == XCB_ATOM_NONE)
            return false;
        m_requestor = r->requestor;
        m_property = r->property;
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_requestor, XCB_CW_EVENT_MASK, &mask);
        return false;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (m_timing && p->window == m_stamp && p->atom == m_stampAtom) {
            QMetaObject::invokeMethod(this, [this] {
                if (m_timing)
                    withTime();
            }, Qt::QueuedConnection);
            return false;
        }
        if (m_awaiting && m_requestor != XCB_WINDOW_NONE && p->window == m_requestor && p->atom == m_property
            && p->state == XCB_PROPERTY_DELETE) {
            // Past the toolkit's own handling of this event.
            QMetaObject::invokeMethod(this, [this] {
                if (m_awaiting)
                    finish(true);
            }, Qt::QueuedConnection);
        }
        return false;
    }
    default:
        return false;
    }
}

ClipboardAccess& ClipboardAccess::shared()
{
    static QPointer<ClipboardAccess> instance;
    if (!instance) {
        // A compositor that lets clipboard programs at its clipboard is
        // asked through its own tools, with no keyboard; without them the
        // wlroots XWayland wants the keyboard. Elsewhere the compositor takes
        // an X program's clipboard as it comes, as on X11.
        if (const auto tools = WlClipboard::tools())
            instance = new WlClipboardAccess(*tools);
        else if (Xcb::isX11Session() && IslandX11::clipboardFollowsKeyboard(IslandX11::qtConnection()))
            instance = new XWaylandClipboardAccess(IslandX11::qtConnection());
        else
            instance = new DirectClipboardAccess;
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}
