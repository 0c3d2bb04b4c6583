#include "platform/pointer_acceleration.h"
#include "platform/x11/xcb_extensions.h"
#include "platform/x11/xcb_util.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const profileProperty = "libinput Accel Profile Enabled";

/// Device properties through XInput 2 on a connection of its own.
class X11PointerAcceleration final : public PointerAcceleration {
public:
    X11PointerAcceleration()
    {
        m_c = Xcb::ownConnection();
        if (!m_c)
            return;
        m_x = XcbExtensions::get();
        const xcb_query_extension_reply_t* ext = m_x ? xcb_get_extension_data(m_c, m_x->input) : nullptr;
        Xcb::Reply<xcb_input_xi_query_version_reply_t> version(
            ext && ext->present ? m_x->xcb_input_xi_query_version_reply(m_c, m_x->xcb_input_xi_query_version(m_c, 2, 2), nullptr) : nullptr);
        Xcb::Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 1, uint16_t(std::strlen(profileProperty)), profileProperty), nullptr));
        if (!version || version->major_version < 2 || !atom || atom->atom == XCB_ATOM_NONE) {
            xcb_disconnect(m_c);
            m_c = nullptr;
            return;
        }
        m_profile = atom->atom;
    }
    ~X11PointerAcceleration() override
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    QStringList devices() override
    {
        QStringList names;
        for (const auto& [id, name] : pointers()) {
            if (read(id))
                names << name;
        }
        return names;
    }

    std::optional<QByteArray> profile(const QString& device) override
    {
        const auto id = idOf(device);
        return id ? read(*id) : std::nullopt;
    }

    bool setProfile(const QString& device, const QByteArray& value) override
    {
        const auto id = idOf(device);
        const auto current = id ? read(*id) : std::nullopt;
        if (!current || current->size() != value.size())
            return false;
        const xcb_void_cookie_t cookie = m_x->xcb_input_xi_change_property_checked(
            m_c, *id, XCB_PROP_MODE_REPLACE, 8, m_profile, XCB_ATOM_INTEGER, uint32_t(value.size()), value.constData());
        if (xcb_generic_error_t* error = xcb_request_check(m_c, cookie)) {
            std::free(error);
            return false;
        }
        return true;
    }

private:
    /// The slave pointer devices, by id and name.
    QList<std::pair<xcb_input_device_id_t, QString>> pointers()
    {
        QList<std::pair<xcb_input_device_id_t, QString>> out;
        if (!m_c)
            return out;
        Xcb::Reply<xcb_input_xi_query_device_reply_t> reply(
            m_x->xcb_input_xi_query_device_reply(m_c, m_x->xcb_input_xi_query_device(m_c, XCB_INPUT_DEVICE_ALL), nullptr));
        if (!reply)
            return out;
        for (auto it = m_x->xcb_input_xi_query_device_infos_iterator(reply.p); it.rem; m_x->xcb_input_xi_device_info_next(&it)) {
            if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
                continue;
            const QString name = QString::fromUtf8(m_x->xcb_input_xi_device_info_name(it.data),
                                                   m_x->xcb_input_xi_device_info_name_length(it.data));
            out.append({it.data->deviceid, name});
        }
        return out;
    }

    std::optional<xcb_input_device_id_t> idOf(const QString& device)
    {
        for (const auto& [id, name] : pointers()) {
            if (name == device)
                return id;
        }
        return std::nullopt;
    }

    std::optional<QByteArray> read(xcb_input_device_id_t id)
    {
        Xcb::Reply<xcb_input_xi_get_property_reply_t> reply(m_x->xcb_input_xi_get_property_reply(
            m_c, m_x->xcb_input_xi_get_property(m_c, id, 0, m_profile, XCB_ATOM_ANY, 0, 16), nullptr));
        if (!reply || reply->format != 8 || reply->type != XCB_ATOM_INTEGER || reply->num_items < 2 || reply->num_items > 16)
            return std::nullopt;
        const auto* items = static_cast<const char*>(m_x->xcb_input_xi_get_property_items(reply.p));
        return QByteArray(items, int(reply->num_items));
    }

    xcb_connection_t* m_c = nullptr;
    /// XInput 2's functions; set whenever m_c is.
    const XcbExtApi* m_x = nullptr;
    xcb_atom_t m_profile = XCB_ATOM_NONE;
};

/// Where there is no X server: no devices.
class NoPointerAcceleration final : public PointerAcceleration {
public:
    QStringList devices() override { return {}; }
    std::optional<QByteArray> profile(const QString&) override { return std::nullopt; }
    bool setProfile(const QString&, const QByteArray&) override { return false; }
};

} // namespace

std::unique_ptr<PointerAcceleration> PointerAcceleration::create()
{
    // GNOME sets the profile on every mouse from its own setting and would
    // undo a device property at the next hot-plug: its setting it is.
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String("GNOME"))) {
        if (auto gnome = PointerAcceleration::gnome())
            return gnome;
    }
    if (Xcb::isX11Session())
        return std::make_unique<X11PointerAcceleration>();
    return std::make_unique<NoPointerAcceleration>();
}
