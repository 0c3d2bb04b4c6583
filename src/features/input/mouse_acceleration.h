#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

class Defaults;
class PointerAcceleration;

/// Pointer acceleration off (the flat profile) while the input rules ask
/// for it, and the user's former profile back afterwards, also after the
/// program was killed: the former profile of each device is kept in the
/// standard store ("mouse.accelerationBackup", "mouse.accelerationHadValue")
/// until it is given back. A device whose profile cannot be read is left
/// alone, so nothing is switched off that could not be put back. Nothing
/// happens while a test data folder is in use. Main thread only.
namespace MouseAcceleration {

void setDisabled(bool disabled);
void restore();

/// The same on a given store and devices (tests).
void setDisabled(bool disabled, Defaults& store, PointerAcceleration& devices);
void restore(Defaults& store, PointerAcceleration& devices);

} // namespace MouseAcceleration

QUELLIX_EXPORT_END
