#include "platform/pulse/pulse_module_api.h"

namespace {

const PulseModuleApi api = {
    pulseModuleVersion,
#define QUELLIX_PULSE_ENTRY(name) &::name,
    QUELLIX_PULSE_FUNCTIONS(QUELLIX_PULSE_ENTRY)
#undef QUELLIX_PULSE_ENTRY
};

} // namespace

extern "C" QUELLIX_EXPORT const PulseModuleApi* quellix_pulse_module() { return &api; }
