#include "platform/fake/hot_key_grabber_fake.h"
#include "platform/x11/hot_key_grabber_x11.h"

namespace {

bool waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

std::unique_ptr<HotKeyGrabber> HotKeyGrabber::create()
{
    const QString notice = QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung.");
    // Under Wayland an X11 grab would only see keys typed into X11 windows.
    if (waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::make_unique<FakeHotKeyGrabber>(notice);
    auto x11 = std::make_unique<X11HotKeyGrabber>();
    if (!x11->connected())
        return std::make_unique<FakeHotKeyGrabber>(notice);
    return x11;
}
