#include "platform/x11/clipboard_watch_x11.h"

#include "core/toasts.h"
#include "kit/clipboard_formats.h"
#include "platform/fake/clipboard_watch_fake.h"
#include "platform/wayland/wl_clipboard.h"
#include "platform/x11/island_x11.h"
#include "platform/x11/xcb_util.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QThread>
#include <QTimer>

#include <xcb/xfixes.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcClipboardX11, "ch.tarnwick.quellix.clipboard.x11", QtInfoMsg)

namespace {

qint64 nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Freed {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Freed>;

bool waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

X11ClipboardWatch::X11ClipboardWatch()
{
    qRegisterMetaType<ClipboardOffer>();
    m_c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_c)) {
        xcb_disconnect(m_c);
        m_c = nullptr;
        return;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    Owned<xcb_xfixes_query_version_reply_t> v(
        xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 5, 0), nullptr));
    if (!v)
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem)
        return;
    m_root = it.data->root;
    // An unmapped window that receives the owner's answers.
    m_window = xcb_generate_id(m_c);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    Xcb::internAtoms(m_c, {"CLIPBOARD", "TARGETS", "INCR", "QUELLIX_CLIPBOARD"});
    m_clipboard = Xcb::atom(m_c, "CLIPBOARD");
    m_targets = Xcb::atom(m_c, "TARGETS");
    m_incr = Xcb::atom(m_c, "INCR");
    m_property = Xcb::atom(m_c, "QUELLIX_CLIPBOARD");
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return;
    if (xcb_connection_t* qt = IslandX11::qtConnection()) {
        // Every window the toolkit makes (its clipboard owner among them)
        // has an id from its connection's range.
        const xcb_setup_t* own = xcb_get_setup(qt);
        m_ownBase = own->resource_id_base;
        m_ownMask = own->resource_id_mask;
    }
    m_xfixesEvent = ext->first_event;
    xcb_flush(m_c);
}

X11ClipboardWatch::~X11ClipboardWatch()
{
    stop();
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_c)
        xcb_disconnect(m_c);
}

void X11ClipboardWatch::start()
{
    if (!available() || m_thread)
        return;
    m_stopping = false;
    // Whatever the clipboard holds now was there before us: only its owner
    // counts, not its content.
    Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr));
    m_hasContent = owner && owner->owner != XCB_WINDOW_NONE;
    xcb_xfixes_select_selection_input(m_c, m_root, m_clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_c);
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("Quellix clipboard"));
    m_thread->start();
}

void X11ClipboardWatch::stop()
{
    if (!m_thread)
        return;
    m_stopping = true;
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    quint64 drained = 0;
    [[maybe_unused]] const ssize_t r = ::read(m_wake, &drained, sizeof drained);
    xcb_xfixes_select_selection_input(m_c, m_root, m_clipboard, 0);
    xcb_flush(m_c);
}

namespace {

QMimeData* copyOf(const QMimeData& data)
{
    auto* copy = new QMimeData;
    for (const QString& format : data.formats())
        copy->setData(format, data.data(format));
    return copy;
}

} // namespace

xcb_window_t X11ClipboardWatch::owner()
{
    Owned<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr));
    return r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
}

void X11ClipboardWatch::write(QMimeData* data, ClipboardAccess::Written done)
{
    // Qt stamps its claim with the time of the last X event it has handled.
    // When the change of owner that brought the text being replaced has not
    // reached it yet, that time is older than the change and the server
    // refuses the claim; once Qt has handled the change, a claim holds.
    const xcb_window_t replaced = m_c ? owner() : xcb_window_t(XCB_WINDOW_NONE);
    std::shared_ptr<const QMimeData> kept(copyOf(*data));
    ClipboardAccess::shared().write(data, this, std::move(done));
    m_hasContent = true;
    if (m_c && m_ownMask != 0 && replaced != XCB_WINDOW_NONE && (replaced & ~m_ownMask) != m_ownBase)
        claimAgain(std::move(kept), replaced);
}

void X11ClipboardWatch::claimAgain(std::shared_ptr<const QMimeData> kept, xcb_window_t replaced)
{
    if (owner() != replaced)
        return;
    // Qt tells of the other owner's change with its clipboard's change
    // signal, once it has handled it: the claim is made again then.
    auto* wait = new QObject(this);
    auto claiming = std::make_shared<bool>(false);
    const auto claim = [this, kept, replaced, wait, claiming] {
        // Our own claim signals too; taken by us, or by someone newer whose
        // copy must stay, the wait is over.
        if (*claiming)
            return;
        if (owner() == replaced) {
            *claiming = true;
            ClipboardAccess::shared().write(copyOf(*kept), wait, {});
            *claiming = false;
        }
        if (owner() != replaced)
            wait->deleteLater();
    };
    connect(&ClipboardAccess::shared(), &ClipboardAccess::changed, wait, claim);
    QTimer::singleShot(claimLimitMs, wait, [wait] {
        qCWarning(lcClipboardX11) << "the clipboard stayed with its former owner";
        Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), claimRefusedText(), true), 6);
        wait->deleteLater();
    });
}

QString X11ClipboardWatch::claimRefusedText()
{
    return QStringLiteral("Der Eintrag kam nicht in die Zwischenablage: Dort ist noch, was ein anderes Programm kopiert hat. "
                          "Bitte nochmals kopieren.");
}

void X11ClipboardWatch::clear()
{
    ClipboardAccess::shared().clear();
    m_hasContent = false;
}

bool X11ClipboardWatch::noteIfSelectionEvent(xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7f) != m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
    if (n->selection == m_clipboard)
        m_newer = Notify{n->owner, n->selection_timestamp};
    return true;
}

void X11ClipboardWatch::run()
{
    const int fd = xcb_get_file_descriptor(m_c);
    while (!m_stopping) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            noteIfSelectionEvent(event);
            std::free(event);
        }
        if (m_newer) {
            const Notify notify = *m_newer;
            m_newer.reset();
            handle(notify);
            continue;
        }
        if (xcb_connection_has_error(m_c)) {
            qCWarning(lcClipboardX11) << "clipboard watch lost its X connection";
            return;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
    }
}

void X11ClipboardWatch::handle(const Notify& notify)
{
    m_hasContent = notify.owner != XCB_WINDOW_NONE;
    if (notify.owner != XCB_WINDOW_NONE && m_ownMask != 0 && (notify.owner & ~m_ownMask) == m_ownBase)
        return;
    ClipboardOffer offer = notify.owner == XCB_WINDOW_NONE ? ClipboardOffer{} : read(notify);
    // A newer change makes this reading stale: the newer one is read next.
    if (m_stopping || m_newer)
        return;
    QMetaObject::invokeMethod(
        this, [this, offer] { Q_EMIT changed(offer); }, Qt::QueuedConnection);
}

QByteArray X11ClipboardWatch::atomName(xcb_atom_t atom)
{
    if (const auto it = m_names.constFind(atom); it != m_names.constEnd())
        return *it;
    Owned<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, atom), nullptr));
    const QByteArray name = r ? QByteArray(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()))
                              : QByteArray();
    if (m_names.size() < 4096)
        m_names.insert(atom, name);
    return name;
}

ClipboardOffer X11ClipboardWatch::read(const Notify& notify)
{
    using namespace ClipboardFormats;
    ClipboardOffer offer;
    offer.kind = ClipboardOffer::Kind::other;
    const auto targets = convert(m_targets, notify.time, 64 * 1024, true);
    if (!targets)
        return offer;
    QHash<QString, xcb_atom_t> atoms;
    const auto* list = reinterpret_cast<const xcb_atom_t*>(targets->constData());
    for (qsizetype i = 0; i < targets->size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
        const QString name = QString::fromLatin1(atomName(list[i]));
        if (!name.isEmpty() && !atoms.contains(name)) {
            atoms.insert(name, list[i]);
            offer.formats.append(name);
        }
    }
    return readOffer(offer.formats, [&](const QString& format, qint64 cap, bool truncate) {
        return convert(atoms.value(format), notify.time, cap, truncate);
    });
}

xcb_generic_event_t* X11ClipboardWatch::waitFor(const std::function<bool(xcb_generic_event_t*)>& wanted, qint64 deadline)
{
    const int fd = xcb_get_file_descriptor(m_c);
    while (!m_stopping) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            if (!noteIfSelectionEvent(event) && wanted(event))
                return event;
            std::free(event);
        }
        const qint64 left = deadline - nowMs();
        if (left <= 0 || xcb_connection_has_error(m_c))
            return nullptr;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, int(left)) < 0 && errno != EINTR)
            return nullptr;
    }
    return nullptr;
}

std::optional<QByteArray> X11ClipboardWatch::convert(xcb_atom_t target, xcb_timestamp_t time, qint64 cap, bool truncate)
{
    if (target == XCB_ATOM_NONE)
        return std::nullopt;
    const qint64 start = nowMs();
    xcb_delete_property(m_c, m_window, m_property);
    xcb_convert_selection(m_c, m_window, m_clipboard, target, m_property, time);
    xcb_flush(m_c);
    Owned<xcb_generic_event_t> answer(waitFor(
        [this](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            return n->requestor == m_window && n->selection == m_clipboard;
        },
        start + answerMs));
    if (!answer)
        return std::nullopt;
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(answer.get());
    if (n->property == XCB_ATOM_NONE)
        return std::nullopt;
    const quint32 words = quint32(std::min<qint64>(cap / 4 + 1, 0x3fffffff));
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!reply)
        return std::nullopt;
    if (reply->type == m_incr)
        return readIncremental(cap, truncate, start + readingMs);
    xcb_delete_property(m_c, m_window, m_property);
    xcb_flush(m_c);
    const int length = xcb_get_property_value_length(reply.get());
    QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    if (bytes.size() > cap || reply->bytes_after > 0) {
        if (!truncate)
            return std::nullopt;
        bytes.truncate(cap);
    }
    return bytes;
}

std::optional<QByteArray> X11ClipboardWatch::readIncremental(qint64 cap, bool truncate, qint64 deadline)
{
    // The owner sends the data in pieces, each after we delete the last.
    xcb_delete_property(m_c, m_window, m_property);
    xcb_flush(m_c);
    QByteArray bytes;
    for (;;) {
        Owned<xcb_generic_event_t> event(waitFor(
            [this](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return p->window == m_window && p->atom == m_property && p->state == XCB_PROPERTY_NEW_VALUE;
            },
            std::min(deadline, nowMs() + answerMs)));
        if (!event)
            return std::nullopt;
        Owned<xcb_get_property_reply_t> piece(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr));
        xcb_flush(m_c);
        if (!piece)
            return std::nullopt;
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0)
            return bytes;
        bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
        if (bytes.size() > cap) {
            if (!truncate)
                return std::nullopt;
            bytes.truncate(cap);
            return bytes;
        }
    }
}

QString ClipboardWatch::sessionNotice()
{
    if (!waylandSession())
        return {};
    // A compositor that offers its clipboard to clipboard programs is
    // watched through wl-clipboard; elsewhere it shows the clipboard only to
    // the program that has the keyboard.
    if (WlClipboard::compositorOffersDataControl())
        return WlClipboard::tools() ? QString() : WlClipboard::missingText();
    return QStringLiteral("Der Verlauf der Zwischenablage braucht eine X11-Sitzung oder einen Desktop, der die Zwischenablage "
                          "beobachten lässt (etwa sway oder KDE).");
}

std::unique_ptr<ClipboardWatch> ClipboardWatch::create()
{
    if (const auto tools = WlClipboard::tools()) {
        if (auto* access = qobject_cast<WlClipboardAccess*>(&ClipboardAccess::shared()))
            return std::make_unique<WlClipboardWatch>(*tools, *access);
    }
    if (const QString notice = sessionNotice(); !notice.isEmpty())
        return std::make_unique<FakeClipboardWatch>(false, notice, true);
    if (QGuiApplication::platformName() == QLatin1String("xcb") && IslandX11::qtConnection()) {
        auto watch = std::make_unique<X11ClipboardWatch>();
        if (watch->available())
            return watch;
    }
    return std::make_unique<FakeClipboardWatch>(false, QString(), true);
}
