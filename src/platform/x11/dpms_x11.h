#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// The X server's display power management. Main thread only.
namespace X11Dpms {
/// The session runs on X11 and its server offers DPMS.
bool available();
/// Switches the screens off now (the next input wakes them); false when the
/// server refused.
bool forceOff();
} // namespace X11Dpms

QUELLIX_EXPORT_END
