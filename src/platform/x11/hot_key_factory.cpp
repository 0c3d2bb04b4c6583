#include "platform/fake/hot_key_grabber_fake.h"
#include "platform/freedesktop/global_shortcuts_portal.h"
#include "platform/freedesktop/gnome_keybindings.h"
#include "platform/hot_key_session.h"
#include "platform/x11/hot_key_grabber_x11.h"

std::unique_ptr<HotKeyGrabber> HotKeyGrabber::create()
{
    HotKeySession::Facts facts = HotKeySession::current();
    facts.gnomeKeybindings = facts.desktop == HotKeySession::Desktop::gnome && GnomeKeybindings::available();
    if (facts.wayland) {
        // Under Wayland an X11 grab would only see keys typed into X11
        // windows: the desktop's portal carries the shortcuts where it can.
        // Its XWayland server still knows the user's layout for the labels.
        std::unique_ptr<HotKeyGrabber> labels;
        if (facts.display) {
            auto x11 = std::make_unique<X11HotKeyGrabber>();
            if (x11->connected())
                labels = std::move(x11);
        }
        auto portal = std::make_unique<PortalHotKeyGrabber>(HotKeySession::notice(facts), std::move(labels));
        portal->start();
        return portal;
    }
    const QString notice = HotKeySession::notice(facts);
    if (!facts.display)
        return std::make_unique<FakeHotKeyGrabber>(notice);
    auto x11 = std::make_unique<X11HotKeyGrabber>();
    if (!x11->connected())
        return std::make_unique<FakeHotKeyGrabber>(QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung."));
    return x11;
}
