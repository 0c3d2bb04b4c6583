#pragma once

#include "kit/export.h"
#include "kit/function_table.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

QUELLIX_EXPORT_BEGIN

// The libevdev functions the input tap calls, handed out by the evdev
// module (libquellix_evdev.so), so that libevdev is mapped when a tool
// first takes the input devices, not at start. Both sides are built
// together, so the layout only has to agree within one build.
#define QUELLIX_EVDEV_FUNCTIONS(X)                                                                                    \
    X(libevdev_new)                                                                                                   \
    X(libevdev_new_from_fd)                                                                                           \
    X(libevdev_free)                                                                                                  \
    X(libevdev_grab)                                                                                                  \
    X(libevdev_get_name)                                                                                              \
    X(libevdev_set_name)                                                                                              \
    X(libevdev_has_event_code)                                                                                        \
    X(libevdev_enable_event_type)                                                                                     \
    X(libevdev_enable_event_code)                                                                                     \
    X(libevdev_get_event_value)                                                                                       \
    X(libevdev_next_event)                                                                                            \
    X(libevdev_uinput_create_from_device)                                                                             \
    X(libevdev_uinput_destroy)                                                                                        \
    X(libevdev_uinput_write_event)

QUELLIX_FUNCTION_TABLE(EvdevModuleApi, QUELLIX_EVDEV_FUNCTIONS)

inline constexpr int evdevModuleVersion = 1;
inline constexpr const char* evdevModuleEntry = "quellix_evdev_module";

QUELLIX_EXPORT_END
