#pragma once

#include "kit/export.h"

#include "kit/key_sound_profile.h"

#include <QVector>

QUELLIX_EXPORT_BEGIN

/// The typing sounds made from a small model of a key: decaying partials,
/// filtered noise and a high tick. Mono 32-bit float samples. Plain
/// functions; any thread.
namespace KeyClick {

/// One sound: `variant` 0 to 3 the ordinary keys at slightly different
/// pitches, 4 the large keys (lower and longer); `release` the quieter,
/// shorter sound of letting go. The same arguments always give the same
/// samples; the first sample is silent.
QVector<float> synthesize(KeySoundProfile profile, double sampleRate, int variant, bool release);

/// The variant a key down plays: 4 for Return, Space, Backspace, the Shift
/// keys and keypad Enter (stored key codes), otherwise the code modulo 4.
int variantFor(quint32 keyCode);

/// The recordings shipped for a profile use the click when missing.
bool isRecorded(KeySoundProfile profile);

} // namespace KeyClick

QUELLIX_EXPORT_END
