#pragma once

#include "kit/export.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The arithmetic of the mascot's face, its heart burst and the hanging
/// figure: pure, time and pointer are parameters. Any thread.
namespace BriskoMascot {

enum class Mood { normal, happy, lifted };

/// Where the eyes look: (dx, dy) toward the pointer divided by the larger of
/// the distance and 120, so each part lies in −1…1. Both points in screen
/// coordinates with y growing upward; the result has y growing downward.
QSizeF look(const QPointF& anchor, const QPointF& pointer);
/// The eyes close for 0.12 s at the start of every 4.2 s, tied to the clock
/// so that every face blinks at once. `t` in seconds since 2001-01-01 UTC.
bool blinks(double t);
/// The gentle vertical bob in points (down positive); none with reduced motion.
double bob(double t, bool reduceMotion);
/// Seconds since 2001-01-01 00:00 UTC for a count of milliseconds since 1970.
double referenceSeconds(qint64 msecsSinceEpoch);

/// Eye white width (and height when open): wider when lifted.
double eyeWidth(Mood mood);
/// The pupils' offset from the centre of the whites for a look vector.
QPointF pupilOffset(const QSizeF& look);

} // namespace BriskoMascot

namespace HeartBurst {

inline constexpr int items = 6;
inline constexpr double seconds = 0.85;

/// Item i's offset from the face's top centre (y down) at `progress` 0…1.
QPointF offset(int i, double progress);
/// 1 at the start of a burst, 0 at its end and at rest.
double opacity(double progress);
/// The ease-out progress at a fraction 0…1 of the burst's time.
double easeOut(double fraction);

} // namespace HeartBurst

namespace HangingRules {

using BriskoMascot::Mood;

/// The face shown: lifted while dragged, happy while speaking, else the
/// mood the taps left.
Mood displayedMood(bool dragging, bool talking, Mood tapMood);

enum class Reaction { jump, shake, pop };
/// The body's reaction to the tap counted as `taps` (the first is 1).
Reaction reaction(int taps);

/// The saved offset after a drop: within the open content's bounds.
QPointF dropped(const QPointF& saved, const QSizeF& translation, double openWidth, double openHeight);
inline constexpr double defaultX = -24;
inline constexpr double defaultY = 30;

/// Whether a drag, moved to `translation`, cries again: more than 0.22 s
/// after the last cry and more than 10 pt away from where it sounded.
bool dragCries(double secondsSinceLast, const QSizeF& translation, const QSizeF& lastPoint);

/// The face's centre in the container (y down): from the open content's
/// bottom trailing corner, 23 pt in and 19 pt up, moved by the offset and
/// the hop.
QPointF centre(double containerWidth, double openWidth, double openHeight, const QPointF& offset, double hop);

} // namespace HangingRules

namespace BriskoSpeech {

/// The sentence the mascot says for `text`: trimmed, and only while the
/// mascot is shown and may speak; none for a blank text.
std::optional<QString> line(const QString& text, bool mascotOn, bool speaks);
/// Words per minute for the shared speech rate: 0.35 gives 120, 0.5 gives 192.
float wordsPerMinute(double rate);

} // namespace BriskoSpeech

QUELLIX_EXPORT_END
