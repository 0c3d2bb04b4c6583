#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The island's four health warnings and the rule that picks them. Pure; any thread.
namespace HealthAlerts {

/// In rule order; the raw values are the stored and wired names.
enum class Alert { diskAlmostFull, memoryPressure, batteryLow, hot };

inline constexpr double diskLimitGB = 10.0;
inline constexpr int batteryLimit = 10;

QString text(Alert alert);
QString symbol(Alert alert);

/// The warnings that hold, in rule order. Free disk space that was never read
/// (nothing) gives no disk warning: a value that cannot be read is no reason
/// to say the disk is full.
QList<Alert> alerts(std::optional<double> freeDiskGB, bool memoryPressureCritical, std::optional<int> battery,
                    bool charging, int thermal);

} // namespace HealthAlerts

template <>
struct RawNames<HealthAlerts::Alert> {
    static constexpr std::array<const char*, 4> names{"diskAlmostFull", "memoryPressure", "batteryLow", "hot"};
};

QUELLIX_EXPORT_END
