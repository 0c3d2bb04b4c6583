#pragma once

#include "kit/export.h"

#include "features/systemtools/rules/system_tool_rules.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One measurement of the system monitor. Pure value; any thread.
struct MonitorSample {
    QDateTime date;
    std::optional<double> cpu;        ///< busy share 0…1 since the previous reading
    std::optional<double> memoryGB;   ///< in use, units of 2^30 bytes
    std::optional<double> diskFreeGB; ///< free on the home volume, units of 10^9 bytes
    std::optional<int> battery;       ///< charge in percent
    bool onPower = false;             ///< mains power supplies the computer
    std::optional<double> receivedPerSecond;
    std::optional<double> sentPerSecond;
    int thermal = 0;                  ///< 0 normal, 1 elevated, 2 serious, 3 critical

    friend bool operator==(const MonitorSample&, const MonitorSample&) = default;
};

/// The monitor's four alerts: which hold at a sample and which are due to be
/// reported (each text at most once in 300 s). Keeps the CPU measurement and
/// the report times; the time is the sample's. Main thread of its owner.
struct MonitorAlerts {
    struct Switches {
        bool cpu = false;
        bool memory = false;
        bool disk = false;
        bool battery = false;
    };
    struct Result {
        QStringList notices; ///< the texts that hold, in table order
        QStringList reports; ///< those of them to show now
    };

    static constexpr double cpuLimit = 0.9;
    static constexpr double cpuSeconds = 20;
    static constexpr double memoryLimit = 0.9;
    static constexpr double diskLimitGB = 10;
    static constexpr int batteryLimit = 15;
    static constexpr double repeatSeconds = 300;

    static QString cpuText();
    static QString memoryText();
    static QString diskText();
    static QString batteryText(int percent);

    /// `totalMemoryGB`: the installed memory in units of 2^30 bytes.
    Result check(const MonitorSample& sample, const Switches& switches, double totalMemoryGB);

    SustainedThreshold cpuThreshold;
    QHash<QString, QDateTime> lastAlert;
};

QUELLIX_EXPORT_END
