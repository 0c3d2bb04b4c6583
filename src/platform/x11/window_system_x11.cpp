#include "platform/x11/window_system_x11.h"

#include "kit/net_wm_icon.h"
#include "kit/plain_text.h"
#include "platform/x11/island_x11.h"
#include "platform/x11/xcb_extensions.h"
#include "platform/x11/xcb_util.h"

#include <QLoggingCategory>

#include <xcb/randr.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcWindowsX11, "ch.tarnwick.quellix.windows.x11", QtInfoMsg)

using Xcb::Reply;

namespace {

// No property read asks for more than this; longer values are cut.
constexpr uint32_t kPropertyCapBytes = 64 * 1024;
constexpr int kTitleCap = 1024;
// A window picture is read at most this large on each side.
constexpr int kPictureCap = 4096;
constexpr std::array<uint16_t, 4> kLockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t format = 0;
    QByteArray bytes;

    int count32() const { return format == 32 ? int(bytes.size() / 4) : 0; }
    uint32_t at32(int i) const
    {
        uint32_t v;
        std::memcpy(&v, bytes.constData() + i * 4, 4);
        return v;
    }
};

xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t w, xcb_atom_t a, uint32_t capBytes = kPropertyCapBytes)
{
    return xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, capBytes / 4);
}

std::optional<Property> take(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->type == XCB_ATOM_NONE)
        return std::nullopt;
    Property p;
    p.type = r->type;
    p.format = r->format;
    const int n = xcb_get_property_value_length(r.p);
    p.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(r.p)), std::max(0, n));
    return p;
}

QString titleText(const QByteArray& bytes, bool utf8)
{
    QByteArray b = bytes;
    const qsizetype nul = b.indexOf('\0');
    if (nul >= 0)
        b.truncate(nul);
    QString s = utf8 ? QString::fromUtf8(b) : QString::fromLatin1(b);
    if (s.size() > kTitleCap)
        s.truncate(kTitleCap);
    return PlainText::visible(s);
}

/// One reserved band of a panel's strut, in root pixels, and the edge it
/// keeps free.
struct Strut {
    enum Edge { left, right, top, bottom } edge;
    QRect band;
};

QList<Strut> strutsOf(const Property& p, const QSize& root)
{
    QList<Strut> out;
    const int n = p.count32();
    if (n < 4)
        return out;
    auto v = [&p](int i) { return int(std::min<uint32_t>(p.at32(i), 1u << 20)); };
    const bool partial = n >= 12;
    auto range = [&](int startIndex, int extent) {
        if (!partial)
            return std::pair<int, int>{0, extent - 1};
        return std::pair<int, int>{v(startIndex), v(startIndex + 1)};
    };
    if (v(0) > 0) {
        auto [a, b] = range(4, root.height());
        out.append({Strut::left, QRect(QPoint(0, a), QPoint(v(0) - 1, b))});
    }
    if (v(1) > 0) {
        auto [a, b] = range(6, root.height());
        out.append({Strut::right, QRect(QPoint(root.width() - v(1), a), QPoint(root.width() - 1, b))});
    }
    if (v(2) > 0) {
        auto [a, b] = range(8, root.width());
        out.append({Strut::top, QRect(QPoint(a, 0), QPoint(b, v(2) - 1))});
    }
    if (v(3) > 0) {
        auto [a, b] = range(10, root.width());
        out.append({Strut::bottom, QRect(QPoint(a, root.height() - v(3)), QPoint(b, root.height() - 1))});
    }
    return out;
}

QRect lessStruts(const QRect& monitor, const QList<Strut>& struts)
{
    QRect free = monitor;
    for (const Strut& s : struts) {
        if (!s.band.intersects(monitor))
            continue;
        switch (s.edge) {
        case Strut::left: free.setLeft(std::max(free.left(), s.band.right() + 1)); break;
        case Strut::right: free.setRight(std::min(free.right(), s.band.left() - 1)); break;
        case Strut::top: free.setTop(std::max(free.top(), s.band.bottom() + 1)); break;
        case Strut::bottom: free.setBottom(std::min(free.bottom(), s.band.top() - 1)); break;
        }
    }
    return free.isValid() ? free : monitor;
}

QImage fromArgb(const uint32_t* data, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), data + qsizetype(y) * w, size_t(w) * 4);
    return image;
}

/// The properties read of every window, in the order they are asked for.
enum class WindowProperty {
    pid, wmClass, netName, name, desktop, type, state, transient, extents, actions, iconGeometry, machine
};
constexpr size_t kWindowProperties = size_t(WindowProperty::machine) + 1;

/// WM_CLIENT_MACHINE without the NULs that end it.
QString machineName(const Property& machine)
{
    QByteArray host = machine.bytes;
    while (host.endsWith('\0'))
        host.chop(1);
    return PlainText::visible(QString::fromLatin1(host));
}

/// The first type of _NET_WM_WINDOW_TYPE that is known, `other` for a list
/// of unknown ones; nothing for an empty list.
std::optional<ClientWindow::Type> declaredType(const Property& type, const xcb_ewmh_connection_t& ewmh)
{
    using T = ClientWindow::Type;
    const std::pair<xcb_atom_t, T> known[] = {
        {ewmh._NET_WM_WINDOW_TYPE_NORMAL, T::normal},   {ewmh._NET_WM_WINDOW_TYPE_DIALOG, T::dialog},
        {ewmh._NET_WM_WINDOW_TYPE_UTILITY, T::utility}, {ewmh._NET_WM_WINDOW_TYPE_TOOLBAR, T::toolbar},
        {ewmh._NET_WM_WINDOW_TYPE_MENU, T::menu},       {ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, T::menu},
        {ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, T::menu}, {ewmh._NET_WM_WINDOW_TYPE_SPLASH, T::splash},
        {ewmh._NET_WM_WINDOW_TYPE_DOCK, T::dock},       {ewmh._NET_WM_WINDOW_TYPE_DESKTOP, T::desktop},
        {ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, T::notification},
    };
    for (int t = 0; t < type.count32(); ++t) {
        for (const auto& [atom, kind] : known) {
            if (type.at32(t) == atom)
                return kind;
        }
    }
    if (type.count32() > 0)
        return T::other;
    return std::nullopt;
}

/// _NET_WM_STATE's flags; its sticky flag adds to a workspace that already
/// made the window sticky.
void readState(const Property& state, const xcb_ewmh_connection_t& ewmh, ClientWindow& w)
{
    bool vert = false, horz = false;
    for (int s = 0; s < state.count32(); ++s) {
        const uint32_t a = state.at32(s);
        w.minimized = w.minimized || a == ewmh._NET_WM_STATE_HIDDEN;
        w.skipTaskbar = w.skipTaskbar || a == ewmh._NET_WM_STATE_SKIP_TASKBAR;
        w.fullscreen = w.fullscreen || a == ewmh._NET_WM_STATE_FULLSCREEN;
        w.sticky = w.sticky || a == ewmh._NET_WM_STATE_STICKY;
        vert = vert || a == ewmh._NET_WM_STATE_MAXIMIZED_VERT;
        horz = horz || a == ewmh._NET_WM_STATE_MAXIMIZED_HORZ;
    }
    w.maximized = vert && horz;
}

/// _NET_WM_ALLOWED_ACTIONS' move and resize; an empty list leaves both
/// allowed.
void readAllowedActions(const Property& actions, xcb_atom_t move, xcb_atom_t resize, ClientWindow& w)
{
    if (actions.count32() == 0)
        return;
    bool movable = false, resizable = false;
    for (int a = 0; a < actions.count32(); ++a) {
        movable = movable || actions.at32(a) == move;
        resizable = resizable || actions.at32(a) == resize;
    }
    w.movable = movable;
    w.resizable = resizable;
}

/// _NET_FRAME_EXTENTS (left, right, top, bottom); at least four values.
QMargins frameExtents(const Property& extents)
{
    auto e = [&extents](int n) { return int(std::min<uint32_t>(extents.at32(n), 4096)); };
    return QMargins(e(0), e(2), e(1), e(3));
}

/// _NET_WM_ICON_GEOMETRY (x, y, width, height); at least four values.
QRect iconGeometryOf(const Property& iconGeometry)
{
    const auto v = [&iconGeometry](int n) { return int(int32_t(iconGeometry.at32(n))); };
    return QRect(v(0), v(1), std::clamp(v(2), 0, 65535), std::clamp(v(3), 0, 65535));
}

} // namespace

X11WindowSystem::X11WindowSystem()
{
    m_c = Xcb::ownConnection();
    if (!m_c)
        return;
    m_root = Xcb::rootOf(m_c);
    m_x = XcbExtensions::get();
    xcb_intern_atom_cookie_t* cookies = m_x ? m_x->xcb_ewmh_init_atoms(m_c, &m_ewmh) : nullptr;
    m_ewmhReady = cookies && m_x->xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr);
    if (!m_ewmhReady) {
        xcb_disconnect(m_c);
        m_c = nullptr;
        return;
    }
    const auto names = {"WM_CHANGE_STATE", "UTF8_STRING", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE"};
    Xcb::internAtoms(m_c, names);
    for (const char* name : names)
        m_atoms.insert(name, Xcb::atom(m_c, name));
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(m_c, m_x->composite);
    if (composite && composite->present) {
        Reply<xcb_composite_query_version_reply_t> v(
            m_x->xcb_composite_query_version_reply(m_c, m_x->xcb_composite_query_version(m_c, 0, 4), nullptr));
        m_composite = v && (v->major_version > 0 || v->minor_version >= 2);
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_c);
    m_events = new Xcb::EventReader(m_c, [this] { drain(); }, this);
    m_events->setEnabled(true);
    // A window manager that starts after us still counts; checked again on use.
    Reply<xcb_get_property_reply_t> check(
        xcb_get_property_reply(m_c, ask(m_c, m_root, m_ewmh._NET_SUPPORTING_WM_CHECK, 4), nullptr));
    m_wmPresent = check && xcb_get_property_value_length(check.p) >= 4;
}

X11WindowSystem::~X11WindowSystem()
{
    delete m_events;
    if (m_ewmhReady)
        xcb_ewmh_connection_wipe(&m_ewmh);
    if (m_c)
        xcb_disconnect(m_c);
}

QList<quint32> X11WindowSystem::windowList(xcb_atom_t property)
{
    QList<quint32> out;
    if (!m_c)
        return out;
    auto p = take(m_c, ask(m_c, m_root, property));
    if (!p)
        return out;
    if (!m_wmPresent)
        m_wmPresent = true;
    const int n = p->count32();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(p->at32(i));
    return out;
}

QList<ClientWindow> X11WindowSystem::clients() { return read(windowList(m_ewmh._NET_CLIENT_LIST)); }

std::optional<ClientWindow> X11WindowSystem::client(quint32 id)
{
    const QList<ClientWindow> one = read({id});
    if (one.isEmpty())
        return std::nullopt;
    return one.first();
}

QList<quint32> X11WindowSystem::stacking() { return windowList(m_ewmh._NET_CLIENT_LIST_STACKING); }

/// The requests about one window: its geometry, its origin on the root and
/// every property a ClientWindow tells.
struct X11WindowSystem::WindowRequests {
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    std::array<xcb_get_property_cookie_t, kWindowProperties> properties;
};

/// The answers to one window's requests.
struct X11WindowSystem::WindowAnswers {
    /// The client's own area in root coordinates; nothing for a window gone
    /// meanwhile.
    std::optional<QRect> inner;
    std::array<std::optional<Property>, kWindowProperties> properties;

    const std::optional<Property>& operator[](WindowProperty p) const { return properties[size_t(p)]; }
};

QList<ClientWindow> X11WindowSystem::read(const QList<quint32>& ids)
{
    QList<ClientWindow> out;
    if (!m_c || ids.isEmpty())
        return out;
    // Every request for every window goes out before the first answer is
    // awaited: one round trip for the whole list.
    std::vector<WindowRequests> requests;
    requests.reserve(size_t(ids.size()));
    for (quint32 id : ids)
        requests.push_back(askAbout(id));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const WindowAnswers answers = answersTo(requests[size_t(i)]);
        if (!answers.inner)
            continue; // gone meanwhile
        out.append(clientFrom(ids.at(i), answers));
    }
    addPidsFromServer(out);
    return out;
}

X11WindowSystem::WindowRequests X11WindowSystem::askAbout(xcb_window_t id)
{
    using P = WindowProperty;
    WindowRequests k;
    k.geometry = xcb_get_geometry(m_c, id);
    k.origin = xcb_translate_coordinates(m_c, id, m_root, 0, 0);
    const auto askFor = [&](P property, xcb_atom_t atom, uint32_t capBytes) {
        k.properties[size_t(property)] = ask(m_c, id, atom, capBytes);
    };
    askFor(P::pid, m_ewmh._NET_WM_PID, 4);
    askFor(P::wmClass, XCB_ATOM_WM_CLASS, 1024);
    askFor(P::netName, m_ewmh._NET_WM_NAME, 4 * kTitleCap);
    askFor(P::name, XCB_ATOM_WM_NAME, 4 * kTitleCap);
    askFor(P::desktop, m_ewmh._NET_WM_DESKTOP, 4);
    askFor(P::type, m_ewmh._NET_WM_WINDOW_TYPE, 64);
    askFor(P::state, m_ewmh._NET_WM_STATE, 128);
    askFor(P::transient, XCB_ATOM_WM_TRANSIENT_FOR, 4);
    askFor(P::extents, m_ewmh._NET_FRAME_EXTENTS, 16);
    askFor(P::actions, m_ewmh._NET_WM_ALLOWED_ACTIONS, 256);
    askFor(P::iconGeometry, m_ewmh._NET_WM_ICON_GEOMETRY, 16);
    askFor(P::machine, XCB_ATOM_WM_CLIENT_MACHINE, 256);
    return k;
}

X11WindowSystem::WindowAnswers X11WindowSystem::answersTo(const WindowRequests& k)
{
    // Every answer is taken, also those about a window gone meanwhile, so
    // that none is left queued on the connection.
    WindowAnswers a;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, k.geometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> o(xcb_translate_coordinates_reply(m_c, k.origin, nullptr));
    for (size_t p = 0; p < kWindowProperties; ++p)
        a.properties[p] = take(m_c, k.properties[p]);
    if (g && o)
        a.inner = QRect(o->dst_x, o->dst_y, g->width, g->height);
    return a;
}

ClientWindow X11WindowSystem::clientFrom(quint32 id, const WindowAnswers& a) const
{
    using P = WindowProperty;
    ClientWindow w;
    w.id = id;
    if (const auto& pid = a[P::pid]; pid && pid->count32() >= 1)
        w.pid = pid->at32(0);
    if (const auto& machine = a[P::machine])
        w.machine = machineName(*machine);
    if (const auto& wmClass = a[P::wmClass]) {
        const QList<QByteArray> parts = wmClass->bytes.split('\0');
        w.wmInstance = PlainText::visible(QString::fromLatin1(parts.value(0)));
        w.wmClass = PlainText::visible(QString::fromLatin1(parts.value(1)));
    }
    if (const auto& netName = a[P::netName]; netName && !netName->bytes.isEmpty())
        w.title = titleText(netName->bytes, true);
    else if (const auto& name = a[P::name])
        w.title = titleText(name->bytes, name->type == m_atoms.value("UTF8_STRING"));
    if (const auto& desktop = a[P::desktop]; desktop && desktop->count32() >= 1) {
        const uint32_t d = desktop->at32(0);
        w.sticky = d == 0xFFFFFFFFu;
        w.workspace = w.sticky ? -1 : int(std::min<uint32_t>(d, 1u << 16));
    }
    const auto& transient = a[P::transient];
    w.transient = transient && transient->count32() >= 1 && transient->at32(0) != 0;
    // EWMH: an untyped window that is transient for another is a dialog.
    const auto& type = a[P::type];
    if (const auto declared = type ? declaredType(*type, m_ewmh) : std::nullopt)
        w.type = *declared;
    else if (w.transient)
        w.type = ClientWindow::Type::dialog;
    if (const auto& state = a[P::state])
        readState(*state, m_ewmh, w);
    if (const auto& actions = a[P::actions])
        readAllowedActions(*actions, m_atoms.value("_NET_WM_ACTION_MOVE"), m_atoms.value("_NET_WM_ACTION_RESIZE"), w);
    if (const auto& extents = a[P::extents]; extents && extents->count32() >= 4)
        w.extents = frameExtents(*extents);
    w.frame = a.inner->marginsAdded(w.extents);
    if (const auto& iconGeometry = a[P::iconGeometry]; iconGeometry && iconGeometry->count32() >= 4)
        w.iconGeometry = iconGeometryOf(*iconGeometry);
    return w;
}

void X11WindowSystem::addPidsFromServer(QList<ClientWindow>& windows)
{
    // Windows that do not name their process: ask the server who made them.
    QList<int> withoutPid;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows.at(i).pid == 0)
            withoutPid.append(int(i));
    }
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_c, m_x->res);
    if (withoutPid.isEmpty() || !res || !res->present)
        return;
    std::vector<xcb_res_query_client_ids_cookie_t> resCookies;
    for (int index : std::as_const(withoutPid)) {
        xcb_res_client_id_spec_t spec{windows.at(index).id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        resCookies.push_back(m_x->xcb_res_query_client_ids(m_c, 1, &spec));
    }
    for (size_t n = 0; n < resCookies.size(); ++n) {
        Reply<xcb_res_query_client_ids_reply_t> r(m_x->xcb_res_query_client_ids_reply(m_c, resCookies[n], nullptr));
        if (!r)
            continue;
        for (auto it = m_x->xcb_res_query_client_ids_ids_iterator(r.p); it.rem; m_x->xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                && m_x->xcb_res_client_id_value_value_length(it.data) >= 1) {
                windows[withoutPid.at(int(n))].pid = *m_x->xcb_res_client_id_value_value(it.data);
                break;
            }
        }
    }
}

quint32 X11WindowSystem::activeWindow()
{
    if (!m_c)
        return 0;
    auto p = take(m_c, ask(m_c, m_root, m_ewmh._NET_ACTIVE_WINDOW, 4));
    return p && p->count32() >= 1 ? p->at32(0) : 0;
}

int X11WindowSystem::currentWorkspace()
{
    if (!m_c)
        return -1;
    auto p = take(m_c, ask(m_c, m_root, m_ewmh._NET_CURRENT_DESKTOP, 4));
    return p && p->count32() >= 1 ? int(std::min<uint32_t>(p->at32(0), 1u << 16)) : -1;
}

QList<ScreenArea> X11WindowSystem::screens()
{
    QList<ScreenArea> out;
    if (!m_c)
        return out;
    Reply<xcb_get_geometry_reply_t> rootGeometry(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_root), nullptr));
    if (!rootGeometry)
        return out;
    const QSize rootSize(rootGeometry->width, rootGeometry->height);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_c, &xcb_randr_id);
    if (randr && randr->present) {
        Reply<xcb_randr_query_version_reply_t> v(
            xcb_randr_query_version_reply(m_c, xcb_randr_query_version(m_c, 1, 5), nullptr));
        if (v && (v->major_version > 1 || v->minor_version >= 5)) {
            Reply<xcb_randr_get_monitors_reply_t> m(
                xcb_randr_get_monitors_reply(m_c, xcb_randr_get_monitors(m_c, m_root, 1), nullptr));
            if (m) {
                for (auto it = xcb_randr_get_monitors_monitors_iterator(m.p); it.rem; xcb_randr_monitor_info_next(&it)) {
                    ScreenArea s;
                    Reply<xcb_get_atom_name_reply_t> name(
                        xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, it.data->name), nullptr));
                    if (name)
                        s.name = QString::fromLatin1(xcb_get_atom_name_name(name.p), xcb_get_atom_name_name_length(name.p));
                    s.geometry = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
                    s.primary = it.data->primary;
                    if (s.geometry.isValid())
                        out.append(s);
                }
            }
        }
    }
    if (out.isEmpty())
        out.append({QStringLiteral("screen"), QRect(QPoint(0, 0), rootSize), QRect(), true});
    std::stable_sort(out.begin(), out.end(), [](const ScreenArea& a, const ScreenArea& b) { return a.primary && !b.primary; });
    // What panels reserve, from every client that declares a strut.
    QList<Strut> struts;
    const QList<quint32> ids = windowList(m_ewmh._NET_CLIENT_LIST);
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (quint32 id : ids)
        cookies.emplace_back(ask(m_c, id, m_ewmh._NET_WM_STRUT_PARTIAL, 48), ask(m_c, id, m_ewmh._NET_WM_STRUT, 16));
    for (auto& [partialCookie, plainCookie] : cookies) {
        auto partial = take(m_c, partialCookie);
        auto plain = take(m_c, plainCookie);
        if (partial && partial->count32() >= 12)
            struts << strutsOf(*partial, rootSize);
        else if (plain && plain->count32() >= 4)
            struts << strutsOf(*plain, rootSize);
    }
    for (ScreenArea& s : out)
        s.available = lessStruts(s.geometry, struts);
    return out;
}

void X11WindowSystem::activate(quint32 id)
{
    if (!m_c)
        return;
    m_x->xcb_ewmh_request_change_active_window(&m_ewmh, 0, id, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                          activeWindow());
    xcb_flush(m_c);
}

void X11WindowSystem::minimize(quint32 id)
{
    if (!m_c)
        return;
    Xcb::sendToRoot(m_c, m_root, id, m_atoms.value("WM_CHANGE_STATE"), {XCB_ICCCM_WM_STATE_ICONIC});
    xcb_flush(m_c);
}

void X11WindowSystem::close(quint32 id)
{
    if (!m_c)
        return;
    m_x->xcb_ewmh_request_close_window(&m_ewmh, 0, id, XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(m_c);
}

void X11WindowSystem::move(quint32 id, const QRect& frame)
{
    if (!m_c)
        return;
    const auto now = client(id);
    if (!now)
        return;
    // Window managers ignore moves of maximised and full-screen windows.
    if (now->maximized || now->fullscreen) {
        m_x->xcb_ewmh_request_change_wm_state(&m_ewmh, 0, id, XCB_EWMH_WM_STATE_REMOVE, m_ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                                         m_ewmh._NET_WM_STATE_MAXIMIZED_HORZ, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        m_x->xcb_ewmh_request_change_wm_state(&m_ewmh, 0, id, XCB_EWMH_WM_STATE_REMOVE, m_ewmh._NET_WM_STATE_FULLSCREEN,
                                         XCB_ATOM_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    }
    const QMargins e = now->extents;
    const int width = std::max(1, frame.width() - e.left() - e.right());
    const int height = std::max(1, frame.height() - e.top() - e.bottom());
    // North-west gravity: x and y place the outer frame's top-left corner.
    const auto flags = xcb_ewmh_moveresize_window_opt_flags_t(XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y
                                                              | XCB_EWMH_MOVERESIZE_WINDOW_WIDTH
                                                              | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT);
    m_x->xcb_ewmh_request_moveresize_window(&m_ewmh, 0, id, XCB_GRAVITY_NORTH_WEST, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, flags,
                                       uint32_t(int32_t(frame.x())), uint32_t(int32_t(frame.y())), uint32_t(width),
                                       uint32_t(height));
    xcb_flush(m_c);
}

QImage X11WindowSystem::icon(quint32 id, int size)
{
    if (!m_c)
        return {};
    auto p = take(m_c, ask(m_c, id, m_ewmh._NET_WM_ICON));
    if (!p || p->format != 32)
        return {};
    const auto* data = reinterpret_cast<const uint32_t*>(p->bytes.constData());
    const auto choice = NetWmIcon::pick(data, p->count32(), size);
    if (!choice)
        return {};
    return fromArgb(data + choice->offset, choice->width, choice->height);
}

xcb_window_t X11WindowSystem::frameOf(xcb_window_t client)
{
    xcb_window_t w = client;
    for (int depth = 0; depth < 8; ++depth) {
        Reply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr));
        if (!t)
            return XCB_WINDOW_NONE;
        if (t->parent == m_root || t->parent == XCB_WINDOW_NONE)
            return w;
        w = t->parent;
    }
    return client;
}

QImage X11WindowSystem::picture(quint32 id, const QSize& max)
{
    // Without a lease a window has a pixmap to name only where a
    // compositing manager redirects it.
    if (max.isEmpty() || !m_c || !m_composite)
        return {};
    const xcb_window_t frame = frameOf(id);
    if (frame == XCB_WINDOW_NONE)
        return {};
    const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
    xcb_void_cookie_t named = m_x->xcb_composite_name_window_pixmap_checked(m_c, frame, pixmap);
    if (xcb_generic_error_t* error = xcb_request_check(m_c, named)) {
        std::free(error);
        return {};
    }
    QImage image;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, pixmap), nullptr));
    if (g && g->width > 0 && g->height > 0) {
        const uint16_t w = uint16_t(std::min<int>(g->width, kPictureCap));
        const uint16_t h = uint16_t(std::min<int>(g->height, kPictureCap));
        Reply<xcb_get_image_reply_t> img(
            xcb_get_image_reply(m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, w, h, ~0u), nullptr));
        if (img && xcb_get_image_data_length(img.p) >= int(w) * h * 4) {
            const QImage::Format format = g->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
            const QImage view(xcb_get_image_data(img.p), w, h, int(w) * 4, format);
            // At its own size the scaled picture would still be the reply's
            // memory.
            image = view.size().scaled(max, Qt::KeepAspectRatio) == view.size()
                        ? view.copy()
                        : view.scaled(max, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    xcb_free_pixmap(m_c, pixmap);
    xcb_flush(m_c);
    return image;
}

bool X11WindowSystem::redirectPictures(bool on)
{
    if (!m_c || !m_composite)
        return false;
    // Without a compositing manager nothing keeps windows' pixels off
    // screen; an automatic redirect does so without changing what shows,
    // at the cost of a pixmap per window, so it lasts only while asked for.
    if (on)
        m_x->xcb_composite_redirect_subwindows(m_c, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    else
        m_x->xcb_composite_unredirect_subwindows(m_c, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // A round trip: the change holds once this returns, for this connection
    // and every other.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    return true;
}

bool X11WindowSystem::setMoveGrab(bool on)
{
    if (!m_c)
        return false;
    if (on == m_grabbing)
        return true;
    if (!on) {
        for (uint16_t locks : kLockVariants)
            xcb_ungrab_button(m_c, XCB_BUTTON_INDEX_1, m_root, uint16_t(XCB_MOD_MASK_1 | locks));
        xcb_flush(m_c);
        m_grabbing = false;
        return true;
    }
    bool refused = false;
    const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION;
    for (uint16_t locks : kLockVariants) {
        xcb_void_cookie_t cookie =
            xcb_grab_button_checked(m_c, 0, m_root, events, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE,
                                    XCB_CURSOR_NONE, XCB_BUTTON_INDEX_1, uint16_t(XCB_MOD_MASK_1 | locks));
        if (xcb_generic_error_t* error = xcb_request_check(m_c, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        qCInfo(lcWindowsX11).noquote() << QStringLiteral("Alt + linke Maustaste gehört schon einem anderen Programm.");
        for (uint16_t locks : kLockVariants)
            xcb_ungrab_button(m_c, XCB_BUTTON_INDEX_1, m_root, uint16_t(XCB_MOD_MASK_1 | locks));
        xcb_flush(m_c);
        return false;
    }
    m_grabbing = true;
    return true;
}

void X11WindowSystem::drain()
{
    EventBurst burst;
    while (xcb_generic_event_t* ev = m_events->next()) {
        handle(ev, burst);
        std::free(ev);
    }
    tell(burst);
    if (xcb_connection_has_error(m_c)) {
        qCWarning(lcWindowsX11) << "window system lost its X connection";
        m_events->setEnabled(false);
    }
}

void X11WindowSystem::handle(xcb_generic_event_t* ev, EventBurst& burst)
{
    switch (ev->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p->atom == m_ewmh._NET_ACTIVE_WINDOW)
            burst.activeChanged = true;
        else if (p->atom == m_ewmh._NET_CLIENT_LIST)
            burst.clientsChanged = true;
        break;
    }
    case XCB_BUTTON_PRESS:
        pressGrab(*reinterpret_cast<xcb_button_press_event_t*>(ev));
        break;
    case XCB_MOTION_NOTIFY: {
        const auto* m = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
        burst.motion = QPoint(m->root_x, m->root_y);
        break;
    }
    case XCB_BUTTON_RELEASE:
        releaseGrab(*reinterpret_cast<xcb_button_release_event_t*>(ev), burst);
        break;
    default:
        break;
    }
}

void X11WindowSystem::pressGrab(const xcb_button_press_event_t& press)
{
    if (press.detail != XCB_BUTTON_INDEX_1)
        return;
    const QPoint at(press.root_x, press.root_y);
    m_grabAccepted = false;
    Q_EMIT grabPressed(at, clientAt(at));
    // The pointer is frozen until we say: keep the press, or let the window
    // below have it as if we had never held it.
    xcb_allow_events(m_c, m_grabAccepted ? XCB_ALLOW_ASYNC_POINTER : XCB_ALLOW_REPLAY_POINTER, press.time);
    xcb_flush(m_c);
}

void X11WindowSystem::releaseGrab(const xcb_button_release_event_t& release, EventBurst& burst)
{
    if (release.detail != XCB_BUTTON_INDEX_1)
        return;
    // The window reaches its last position before it is let go.
    if (burst.motion)
        Q_EMIT grabMoved(*std::exchange(burst.motion, std::nullopt));
    Q_EMIT grabReleased(QPoint(release.root_x, release.root_y));
}

void X11WindowSystem::tell(const EventBurst& burst)
{
    // Of a burst of pointer motion only the latest position moves a window.
    if (burst.motion)
        Q_EMIT grabMoved(*burst.motion);
    if (burst.clientsChanged)
        Q_EMIT clientsChanged();
    if (burst.activeChanged) {
        const quint32 now = activeWindow();
        if (now != m_lastActive) {
            m_lastActive = now;
            Q_EMIT activeWindowChanged(now);
        }
    }
}
