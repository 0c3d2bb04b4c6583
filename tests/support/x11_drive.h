#pragma once

// Driving the desktop from outside in X server tests; the helpers live in
// x11_tools.h, under this name too.

#include "../x11_tools.h"

namespace X11Drive {
using namespace X11Tools;
} // namespace X11Drive
