#pragma once

#include "platform/fake/fake_desktop_settings.h"

/// The desktop every design-system test runs against: light, animations on,
/// normal contrast, no fixed accent. Installed before the first use of any
/// theme singleton.
inline FakeDesktopSettings& fakeDesktop()
{
    static FakeDesktopSettings* fake = [] {
        auto* f = new FakeDesktopSettings();
        DesktopSettings::install(f);
        return f;
    }();
    return *fake;
}
