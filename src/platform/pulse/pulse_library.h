#pragma once

#include "kit/export.h"
#include "platform/pulse/pulse_module_api.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// libpulse's functions from the PulseAudio module, opened on the first call
/// (PulseConnection's start); nullptr, with the reason in `why`, when the
/// module is missing or of another build. Safe from any thread.
const PulseModuleApi* pulseLibrary(QString* why = nullptr);

/// The opened table, for code that runs only once PulseConnection has a loop
/// (which it has only after pulseLibrary() answered).
inline const PulseModuleApi& pulse() { return *pulseLibrary(); }

QUELLIX_EXPORT_END
