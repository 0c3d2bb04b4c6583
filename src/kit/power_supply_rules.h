#pragma once

#include "kit/export.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What the power supplies tell: the internal batteries taken together and
/// whether mains power supplies the computer.
struct PowerReading {
    std::optional<int> battery;       ///< charge in percent; nothing without an internal battery
    bool onMains = false;             ///< mains power supplies the computer (also with a full battery)
    std::optional<int> healthPercent; ///< full capacity against design capacity
    std::optional<int> cycles;        ///< charge cycles of the first battery
    std::optional<int> minutesLeft;   ///< estimated time on battery; nothing on mains or without an estimate

    friend bool operator==(const PowerReading&, const PowerReading&) = default;
};

/// Reads /sys/class/power_supply/*/uevent. Pure; any thread.
namespace PowerSupplyRules {

/// The KEY=value lines of one uevent file, with "POWER_SUPPLY_" taken off.
using Uevent = QHash<QString, QString>;
Uevent parseUevent(QByteArrayView text);

/// All supplies of the computer combined as the desktop's power manager does:
/// the charge of every internal battery (not a mouse's or a phone's) summed by
/// energy, else by charge, else averaged by capacity; mains from an online
/// mains or USB supply, else from a charging or full battery.
PowerReading combine(const QList<Uevent>& supplies);

} // namespace PowerSupplyRules

namespace BatteryHealthPlan {
/// max ÷ design × 100, rounded half away from zero, at most 100; nothing
/// when a value is missing, the design is below 1 or the maximum below 0.
std::optional<int> percent(std::optional<qint64> maxCapacity, std::optional<qint64> designCapacity);
} // namespace BatteryHealthPlan

QUELLIX_EXPORT_END
