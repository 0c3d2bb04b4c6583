#include "platform/evdev/evdev_module_api.h"

namespace {

const EvdevModuleApi api = {
    evdevModuleVersion,
#define QUELLIX_EVDEV_ENTRY(name) &::name,
    QUELLIX_EVDEV_FUNCTIONS(QUELLIX_EVDEV_ENTRY)
#undef QUELLIX_EVDEV_ENTRY
};

} // namespace

extern "C" QUELLIX_EXPORT const EvdevModuleApi* quellix_evdev_module() { return &api; }
