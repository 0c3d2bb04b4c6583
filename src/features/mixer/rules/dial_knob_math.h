#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// The arithmetic of the dial's knobs and the texts they show. Pure; any thread.
namespace DialKnobMath {

/// The part of the circle the value arc covers: 0.8 of it at 1 and above, a
/// dot (0.0008) at 0.
double arcFraction(double value);
/// The value after a drag `translationY` points down from a drag that began
/// at `start` (up raises; 160 points span the whole range), in 0…1.
double dragged(double start, double translationY);
/// The value after a wheel or trackpad scroll of `deltaY` (a wheel notch is 30).
double scrolled(double value, double deltaY);
/// Assistive adjusting: ±0.05.
double adjusted(double value, bool increment);

/// "35 %" for 0.356.
QString volumeText(double volume);
/// The minutes a timer knob value (0…1) stands for: ×60, rounded, at least 1.
double timerMinutes(double value);
/// "10 Min."
QString minutesText(double minutes);
/// An application's gain (an amplitude factor, 0…2) as the desktop's own
/// mixer shows it (pactl, pavucontrol: the cube root of the factor), so
/// that both name the same loudness alike: 0.3 is 67.
int mixerPercent(float gain);
/// The gain for a share as the desktop's mixer shows it.
float gainForPercent(int percent);
/// The highest share a mixer row offers: that of gain 2.
constexpr int maxMixerPercent = 126;
/// The level figure of a mixer row, as the desktop's mixer shows it:
/// "100 %" for 1, "67 %" for 0.3.
QString levelText(float level);

} // namespace DialKnobMath

QUELLIX_EXPORT_END
