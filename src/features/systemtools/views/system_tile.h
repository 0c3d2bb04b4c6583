#pragma once

#include "kit/export.h"

#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class IslandBar;
class QLabel;
class SystemStats;

/// The island's system tile: processor and memory as two labelled bars,
/// below them the free space of the home volume and, with a battery, the
/// charge. A view of SystemStats only; it starts nothing. Main thread only.
class SystemTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 152;

    explicit SystemTile(SystemStats& stats, QWidget* parent = nullptr);

    /// The value texts, as the tile shows them.
    static QString cpuText(double cpu);
    static QString memoryText(double used, double total);
    /// "–" before the first reading.
    static QString diskText(std::optional<double> freeGB);
    static QString batteryText(int percent);
    static QString batterySymbol(bool charging);

private:
    void refresh();

    SystemStats& m_stats;
    QLabel* m_cpuValue;
    IslandBar* m_cpuBar;
    QLabel* m_memoryValue;
    IslandBar* m_memoryBar;
    QLabel* m_diskIcon;
    QLabel* m_disk;
    QLabel* m_batteryIcon;
    QLabel* m_battery;
};

QUELLIX_EXPORT_END
