#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The mascot's three cries, computed from a formula: no sound files. Pure;
/// any thread.
enum class BriskoCry { tap, drag, land };

namespace BriskoCries {

/// Every cry in declaration order.
QList<BriskoCry> all();
QString rawValue(BriskoCry cry);
std::optional<BriskoCry> fromRaw(const QString& raw);
/// Length in seconds.
double duration(BriskoCry cry);
/// One channel of samples in −1…1 at `sampleRate` hertz (positive, finite);
/// at least 64 samples.
QList<float> samples(BriskoCry cry, double sampleRate);

} // namespace BriskoCries

QUELLIX_EXPORT_END
