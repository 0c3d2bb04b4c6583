#include "platform/pulse/pulse_library.h"

#include "core/module_library.h"

const PulseModuleApi* pulseLibrary(QString* why)
{
    return ModuleLibrary::openOnce<PulseModuleApi>("libquellix_pulse.so", pulseModuleEntry, pulseModuleVersion, why);
}
