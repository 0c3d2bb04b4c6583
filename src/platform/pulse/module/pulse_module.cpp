#include "platform/pulse/pulse_module_api.h"

QUELLIX_FUNCTION_MODULE(PulseModuleApi, pulseModuleVersion, quellix_pulse_module, QUELLIX_PULSE_FUNCTIONS)
