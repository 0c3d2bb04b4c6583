#include "platform/evdev/evdev_module_api.h"

QUELLIX_FUNCTION_MODULE(EvdevModuleApi, evdevModuleVersion, quellix_evdev_module, QUELLIX_EVDEV_FUNCTIONS)
