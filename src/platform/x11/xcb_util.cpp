#include "platform/x11/xcb_util.h"

#include "platform/x11/island_x11.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstring>
#include <utility>
#include <vector>

namespace {

/// Atoms belong to the server and never change while it runs. Every
/// connection the program opens goes to the one display it runs on, so a
/// connection made later at a freed one's address finds the same atoms.
struct AtomCache {
    QMutex mutex;
    QHash<QPair<xcb_connection_t*, QByteArray>, xcb_atom_t> atoms;
};

AtomCache& atomCache()
{
    static AtomCache cache;
    return cache;
}

} // namespace

namespace Xcb {

void internAtoms(xcb_connection_t* c, std::initializer_list<const char*> names)
{
    if (!c)
        return;
    AtomCache& cache = atomCache();
    std::vector<std::pair<QByteArray, xcb_intern_atom_cookie_t>> asked;
    {
        const QMutexLocker lock(&cache.mutex);
        for (const char* name : names) {
            const QByteArray key(name);
            if (!cache.atoms.contains({c, key}))
                asked.emplace_back(key, xcb_intern_atom(c, 0, static_cast<quint16>(key.size()), name));
        }
    }
    // Every request is out before the first answer is waited for.
    for (const auto& [name, cookie] : asked) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr));
        if (!r || r->atom == XCB_ATOM_NONE)
            continue;
        const QMutexLocker lock(&cache.mutex);
        cache.atoms.insert({c, name}, r->atom);
    }
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    AtomCache& cache = atomCache();
    {
        const QMutexLocker lock(&cache.mutex);
        if (const auto it = cache.atoms.constFind({c, QByteArray(name)}); it != cache.atoms.constEnd())
            return *it;
    }
    internAtoms(c, {name});
    const QMutexLocker lock(&cache.mutex);
    return cache.atoms.value({c, QByteArray(name)}, XCB_ATOM_NONE);
}

bool isX11Session()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && IslandX11::qtConnection();
}

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

xcb_connection_t* ownConnection()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    int i = 0;
    for (uint32_t d : data)
        ev.data.data32[i++] = d;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

EventReader::EventReader(xcb_connection_t* c, std::function<void()> read, QObject* parent)
    : QObject(parent), m_c(c), m_read(std::move(read)),
      m_notifier(new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this))
{
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { m_read(); });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &EventReader::readQueued);
}

EventReader::~EventReader()
{
    std::free(m_held);
}

void EventReader::setEnabled(bool enabled)
{
    m_notifier->setEnabled(enabled);
}

xcb_generic_event_t* EventReader::next()
{
    if (xcb_generic_event_t* held = std::exchange(m_held, nullptr))
        return held;
    return xcb_poll_for_event(m_c);
}

void EventReader::readQueued()
{
    // Only the queue: no read from the socket each time the loop sleeps.
    if (m_held || !m_notifier->isEnabled() || xcb_connection_has_error(m_c))
        return;
    m_held = xcb_poll_for_queued_event(m_c);
    if (m_held)
        m_read();
}

} // namespace Xcb
