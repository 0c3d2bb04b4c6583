#include "features/systemtools/views/system_tile.h"

#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "features/systemtools/system_stats.h"
#include "ui/card_header.h"
#include "ui/island_bar.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Role = ContentStyle::Role;
constexpr int microSymbol = 11;

/// One labelled bar: label and value on a line, the bar below.
QWidget* meter(const QString& label, QLabel*& value, IslandBar*& bar)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(ContentStyle::text(label, TypeStyle::islandLabel(), Role::secondary));
    row->addStretch(1);
    value = ContentStyle::text(QString(), TypeStyle::islandMicroNumber(), Role::secondary);
    row->addWidget(value);
    column->addLayout(row);
    bar = new IslandBar;
    bar->setTint(islandPalette().accent);
    column->addWidget(bar);
    // Read as one element: the label and its value.
    box->setAccessibleName(label);
    return box;
}

} // namespace

SystemTile::SystemTile(SystemStats& stats, QWidget* parent) : QWidget(parent), m_stats(stats)
{
    setObjectName(QStringLiteral("systemTile"));
    QVBoxLayout* column = TileCard::make(this, width, 8);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Computer"), QStringLiteral("gauge.with.dots.needle.50percent"), content));
    column->addWidget(meter(QStringLiteral("CPU"), m_cpuValue, m_cpuBar));
    column->addWidget(meter(QStringLiteral("RAM"), m_memoryValue, m_memoryBar));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(3);
    m_diskIcon = ContentStyle::symbol(QStringLiteral("internaldrive"), microSymbol, Role::secondary);
    m_disk = ContentStyle::text(QString(), TypeStyle::islandMicro(), Role::secondary);
    m_disk->setObjectName(QStringLiteral("disk"));
    m_batteryIcon = ContentStyle::symbol(batterySymbol(false), microSymbol, Role::secondary);
    m_battery = ContentStyle::text(QString(), TypeStyle::islandMicro(), Role::secondary);
    m_battery->setObjectName(QStringLiteral("battery"));
    bottom->addWidget(m_diskIcon);
    bottom->addWidget(m_disk);
    bottom->addStretch(1);
    bottom->addWidget(m_batteryIcon);
    bottom->addWidget(m_battery);
    column->addLayout(bottom);
    column->addStretch(1);

    for (auto signal : {&SystemStats::cpuChanged, &SystemStats::memoryUsedChanged, &SystemStats::diskFreeChanged,
                        &SystemStats::batteryChanged, &SystemStats::chargingChanged})
        connect(&m_stats, signal, this, &SystemTile::refresh);
    ContentStyle::onPaletteChange(this, [this] {
        m_cpuBar->setTint(islandPalette().accent);
        m_memoryBar->setTint(islandPalette().accent);
        refresh();
    });
    refresh();
}

QString SystemTile::cpuText(double cpu)
{
    // The integer part, not rounded: 0.999 reads 99 %.
    const double percent = std::isfinite(cpu) ? std::trunc(std::clamp(cpu, 0.0, 1.0) * 100) : 0;
    return QStringLiteral("%1 %").arg(int(percent));
}

QString SystemTile::memoryText(double used, double total)
{
    return QString::asprintf("%.1f/%.0f GB", used, total);
}

QString SystemTile::diskText(std::optional<double> freeGB)
{
    if (!freeGB)
        return QStringLiteral("– GB frei");
    return QString::asprintf("%.0f GB frei", *freeGB);
}

QString SystemTile::batteryText(int percent) { return QStringLiteral("%1 %").arg(percent); }

QString SystemTile::batterySymbol(bool charging)
{
    return charging ? QStringLiteral("battery.100percent.bolt") : QStringLiteral("battery.75percent");
}

void SystemTile::refresh()
{
    m_cpuValue->setText(cpuText(m_stats.cpu()));
    m_cpuBar->setValue(m_stats.cpu());
    const double total = m_stats.memoryTotal();
    m_memoryValue->setText(memoryText(m_stats.memoryUsed(), total));
    m_memoryBar->setValue(total > 0 ? m_stats.memoryUsed() / total : 0);
    m_disk->setText(diskText(m_stats.diskFree()));
    const auto battery = m_stats.battery();
    m_batteryIcon->setVisible(battery.has_value());
    m_battery->setVisible(battery.has_value());
    if (battery) {
        m_battery->setText(batteryText(*battery));
        ContentStyle::setSymbol(m_batteryIcon, batterySymbol(m_stats.charging()), microSymbol, Role::secondary);
    }
    for (QLabel* label : {m_cpuValue, m_memoryValue, m_disk, m_battery})
        ContentStyle::tint(label, Role::secondary);
}
