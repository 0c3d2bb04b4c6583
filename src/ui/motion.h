#pragma once

#include "kit/export.h"

#include <QEasingCurve>
#include <QVariant>

QUELLIX_EXPORT_BEGIN

class QObject;
class QVariantAnimation;

/// One animation of the design system.
struct MotionToken {
    int durationMs = 0;
    int delayMs = 0;
    QEasingCurve curve;
    /// -1 repeats forever; each repetition runs back the previous one.
    int loops = 1;
    bool reverses = false;
};

/// The eight animations of the island. Springs are damped harmonic motions
/// with the given response (period of the undamped spring) and damping
/// fraction, run for as long as they take to settle.
namespace Motion {
const MotionToken& island();
const MotionToken& islandClose();
const MotionToken& quick();
const MotionToken& fade();
const MotionToken& contentIn();
const MotionToken& contentOut();
const MotionToken& pulse();
const MotionToken& press();

/// Position of a spring with `response` seconds and `damping` fraction at
/// `t` seconds after release, from 0 towards 1.
double spring(double response, double damping, double t);
/// How long such a spring takes to stay within 0.1 % of its target.
double settlingTime(double response, double damping);

/// The desktop asks for reduced motion.
bool reduceMotion();

/// Animates `property` of `target` to `value` with the token, or sets it at
/// once while reduced motion is asked for. A running animation of the same
/// property is replaced. `evenWhenReduced` keeps the animation under reduced
/// motion, for changes that move nothing (a press only darkens then).
/// Returns the animation (owned by target), or null.
QVariantAnimation* animate(QObject* target, const char* property, const QVariant& value, const MotionToken& token,
                           bool evenWhenReduced = false);
} // namespace Motion

QUELLIX_EXPORT_END
