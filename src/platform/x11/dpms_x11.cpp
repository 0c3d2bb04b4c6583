#include "platform/x11/dpms_x11.h"

#include "platform/x11/xcb_extensions.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t* connection()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool X11Dpms::available()
{
    xcb_connection_t* c = connection();
    const XcbExtApi* x = c ? XcbExtensions::get() : nullptr;
    if (!x)
        return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, x->dpms);
    if (!ext || !ext->present)
        return false;
    xcb_dpms_capable_reply_t* reply = x->xcb_dpms_capable_reply(c, x->xcb_dpms_capable(c), nullptr);
    const bool capable = reply && reply->capable;
    std::free(reply);
    return capable;
}

bool X11Dpms::forceOff()
{
    xcb_connection_t* c = connection();
    if (!c || !available())
        return false;
    // Available: the extensions' module is there.
    const XcbExtApi* x = XcbExtensions::get();
    // Force-level needs DPMS enabled; enabling it keeps the user's timeouts.
    xcb_generic_error_t* error = xcb_request_check(c, x->xcb_dpms_enable_checked(c));
    if (error) {
        std::free(error);
        return false;
    }
    error = xcb_request_check(c, x->xcb_dpms_force_level_checked(c, XCB_DPMS_DPMS_MODE_OFF));
    const bool ok = !error;
    std::free(error);
    return ok;
}
