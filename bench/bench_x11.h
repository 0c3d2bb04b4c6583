#pragma once

// What the X11 benches share.

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Bench {

/// The window's WM_NAME; empty when it has none.
inline QByteArray windowName(xcb_connection_t* c, xcb_window_t w)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply)
        return {};
    const QByteArray name(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return name;
}

} // namespace Bench
