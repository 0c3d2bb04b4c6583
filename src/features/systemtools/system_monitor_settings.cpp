#include "features/systemtools/system_monitor_settings.h"

#include "features/systemtools/extended_system_monitor.h"
#include "features/systemtools/system_tool_preferences.h"
#include "features/systemtools/views/cpu_chart.h"
#include "kit/count_text.h"
#include "platform/desktop_notifications.h"
#include "ui/form_text.h"
#include "ui/layouts.h"
#include "ui/symbols.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using P = SystemToolPreferences;

struct Toggle {
    const char* label;
    bool (P::*get)() const;
    void (P::*set)(bool);
    void (P::*changed)();
};

const Toggle kMeasures[] = {
    {"CPU", &P::monitorCPU, &P::setMonitorCPU, &P::monitorCPUChanged},
    {"Arbeitsspeicher", &P::monitorMemory, &P::setMonitorMemory, &P::monitorMemoryChanged},
    {"Freier Speicherplatz", &P::monitorDisk, &P::setMonitorDisk, &P::monitorDiskChanged},
    {"Netzwerkverkehr", &P::monitorNetwork, &P::setMonitorNetwork, &P::monitorNetworkChanged},
    {"Akku und Stromversorgung", &P::monitorPower, &P::setMonitorPower, &P::monitorPowerChanged},
    {"Verbundene Bildschirme, USB-Geräte und Datenträger", &P::monitorDevices, &P::setMonitorDevices,
     &P::monitorDevicesChanged},
};

const Toggle kAlerts[] = {
    {"CPU länger als 20 Sekunden über 90 %", &P::alertCPU, &P::setAlertCPU, &P::alertCPUChanged},
    {"Arbeitsspeicher über 90 %", &P::alertMemory, &P::setAlertMemory, &P::alertMemoryChanged},
    {"Weniger als 10 GB frei", &P::alertDisk, &P::setAlertDisk, &P::alertDiskChanged},
    {"Akku höchstens 15 %", &P::alertBattery, &P::setAlertBattery, &P::alertBatteryChanged},
};

QLabel* value(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QColor accentText(const QWidget* widget)
{
    return ThemeStore::shared().theme().accentText().resolve(widget->palette());
}

QString percent(double share) { return QLocale().toString(qint64(std::llround(share * 100))) + QStringLiteral(" %"); }

QString oneDecimal(double v) { return QLocale().toString(v, 'f', 1); }

quint64 capped(quint64 bytes) { return std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max())); }

} // namespace

SystemMonitorSettings::SystemMonitorSettings(Prefs&, QWidget* parent)
    : SystemMonitorSettings(ExtendedSystemMonitor::shared(), SystemToolPreferences::shared(), DesktopNotifications::shared(),
                            parent)
{
}

SystemMonitorSettings::SystemMonitorSettings(ExtendedSystemMonitor& monitor, SystemToolPreferences& prefs,
                                             DesktopNotifications& notifications, QWidget* parent)
    : QWidget(parent), m_monitor(monitor), m_prefs(prefs), m_notifications(notifications)
{
    setObjectName(QStringLiteral("systemMonitorSettings"));
    auto* layout = new QVBoxLayout(this);

    auto* measures = new QGroupBox(QStringLiteral("Messwerte"));
    auto* measuresLayout = new QVBoxLayout(measures);
    for (const Toggle& t : kMeasures) {
        auto* box = new QCheckBox(QString::fromUtf8(t.label));
        measuresLayout->addWidget(box);
        m_switches << box;
        connect(box, &QCheckBox::toggled, this, [this, set = t.set](bool on) { (m_prefs.*set)(on); });
        connect(&m_prefs, t.changed, this, &SystemMonitorSettings::refreshSwitches);
    }
    m_offHint = FormText::note(QStringLiteral("Schalte das Systemmonitor-Modul ein, um Messungen zu starten."));
    measuresLayout->addWidget(m_offHint);
    layout->addWidget(measures);

    m_current = new QGroupBox(QStringLiteral("Aktuell · Verlauf der letzten sechs Minuten"));
    m_current->setObjectName(QStringLiteral("current"));
    m_currentLayout = new QVBoxLayout(m_current);
    layout->addWidget(m_current);

    m_devices = new QGroupBox(QStringLiteral("Verbundene Geräte"));
    m_devices->setObjectName(QStringLiteral("devices"));
    auto* devicesLayout = new QVBoxLayout(m_devices);
    m_devicesList = new QVBoxLayout;
    devicesLayout->addLayout(m_devicesList);
    auto* refreshDevices = new QPushButton(QStringLiteral("Geräte aktualisieren"));
    devicesLayout->addWidget(refreshDevices, 0, Qt::AlignLeft);
    devicesLayout->addWidget(FormText::caption(QStringLiteral(
        "Öffentlich verfügbare USB-Namen, Bildschirme und entfernbare Datenträger. Keine privaten Bluetooth-Gerätedaten.")));
    layout->addWidget(m_devices);
    connect(refreshDevices, &QPushButton::clicked, this, [this] { m_monitor.refreshDevices(); });

    auto* notices = new QGroupBox(QStringLiteral("Hinweise"));
    auto* noticesLayout = new QVBoxLayout(notices);
    for (const Toggle& t : kAlerts) {
        auto* box = new QCheckBox(QString::fromUtf8(t.label));
        noticesLayout->addWidget(box);
        m_switches << box;
        connect(box, &QCheckBox::toggled, this, [this, set = t.set](bool on) { (m_prefs.*set)(on); });
        connect(&m_prefs, t.changed, this, &SystemMonitorSettings::refreshSwitches);
    }
    m_notify = new QCheckBox(QStringLiteral("Zusätzlich als Desktop-Mitteilung"));
    noticesLayout->addWidget(m_notify);
    connect(m_notify, &QCheckBox::toggled, this, [this](bool on) {
        m_prefs.setNotify(on);
        notifyToggled(on);
    });
    connect(&m_prefs, &P::notifyChanged, this, &SystemMonitorSettings::refreshSwitches);
    m_notificationLabel = FormText::caption(QString());
    m_errorLabel = FormText::caption(QString());
    noticesLayout->addWidget(m_notificationLabel);
    noticesLayout->addWidget(m_errorLabel);
    m_noticesList = new QVBoxLayout;
    noticesLayout->addLayout(m_noticesList);
    noticesLayout->addWidget(FormText::caption(QStringLiteral(
        "Hinweise erscheinen in Quellix, pro Warnung höchstens alle fünf Minuten. Die Auslastung der Grafikkarte, "
        "Temperaturen in Grad und Lüfterwerte zeigt Quellix nicht: Das System meldet sie nicht einheitlich.")));
    layout->addWidget(notices);
    layout->addStretch(1);

    connect(&m_monitor, &ExtendedSystemMonitor::runningChanged, this, [this] {
        refreshSwitches();
        rebuildCurrent();
        rebuildDevices();
    });
    connect(&m_monitor, &ExtendedSystemMonitor::historyChanged, this, &SystemMonitorSettings::rebuildCurrent);
    connect(&m_monitor, &ExtendedSystemMonitor::valuesChanged, this, &SystemMonitorSettings::rebuildCurrent);
    connect(&m_monitor, &ExtendedSystemMonitor::connectedDevicesChanged, this, &SystemMonitorSettings::rebuildDevices);
    connect(&m_monitor, &ExtendedSystemMonitor::noticesChanged, this, &SystemMonitorSettings::rebuildNotices);
    connect(&m_monitor, &ExtendedSystemMonitor::notificationErrorChanged, this, &SystemMonitorSettings::rebuildNotices);
    refreshSwitches();
    rebuildCurrent();
    rebuildDevices();
    rebuildNotices();
}

QString SystemMonitorSettings::rate(std::optional<double> bytesPerSecond)
{
    if (!bytesPerSecond)
        return QStringLiteral("Erste Messung…");
    double v = *bytesPerSecond;
    if (!std::isfinite(v) || v < 0)
        v = 0;
    v = std::min(v, std::ldexp(1.0, 62));
    return fileBytes(quint64(v)) + QStringLiteral("/s");
}

QString SystemMonitorSettings::fileBytes(quint64 bytes)
{
    return QLocale().formattedDataSize(qint64(capped(bytes)), 1, QLocale::DataSizeSIFormat);
}

QString SystemMonitorSettings::memoryBytes(quint64 bytes)
{
    return QLocale().formattedDataSize(qint64(capped(bytes)), 1, QLocale::DataSizeTraditionalFormat);
}

void SystemMonitorSettings::refreshSwitches()
{
    int i = 0;
    const auto show = [&](const auto& toggles) {
        for (const Toggle& t : toggles) {
            QCheckBox* box = m_switches.at(i++);
            const QSignalBlocker block(box);
            box->setChecked((m_prefs.*t.get)());
        }
    };
    show(kMeasures);
    show(kAlerts);
    const QSignalBlocker block(m_notify);
    m_notify->setChecked(m_prefs.notify());
    m_notify->setEnabled(m_monitor.running());
    m_offHint->setVisible(!m_monitor.running());
    m_devices->setVisible(m_monitor.running() && m_prefs.monitorDevices());
    rebuildCurrent();
}

void SystemMonitorSettings::rebuildCurrent()
{
    const QList<ExtendedSystemMonitor::Sample>& history = m_monitor.history();
    const bool shown = m_monitor.running() && !history.isEmpty();
    m_current->setVisible(shown);
    if (m_chart)
        m_currentLayout->removeWidget(m_chart);
    Layouts::clear(m_currentLayout);
    if (!shown)
        return;
    const ExtendedSystemMonitor::Sample& s = history.constLast();
    if (m_prefs.monitorCPU() && s.cpu)
        showCPU(s);
    else if (m_chart)
        m_chart->hide();
    if (m_prefs.monitorMemory() && s.memoryGB)
        showMemory(s);
    if (m_prefs.monitorDisk() && s.diskFreeGB)
        showDisk(s);
    if (m_prefs.monitorNetwork())
        showNetwork(s);
    if (m_prefs.monitorPower())
        showPower(s);
}

QFormLayout* SystemMonitorSettings::addCurrentForm()
{
    auto* f = new QFormLayout;
    m_currentLayout->addLayout(f);
    return f;
}

void SystemMonitorSettings::showCPU(const MonitorSample& s)
{
    QFormLayout* f = addCurrentForm();
    f->addRow(QStringLiteral("CPU"), value(percent(*s.cpu)));
    f->addRow(QStringLiteral("Wärmezustand"), value(ThermalLabel::german(s.thermal)));
    if (!m_chart)
        m_chart = new CpuChart;
    m_chart->setLineColor(accentText(this));
    m_chart->setSamples(m_monitor.history());
    m_chart->show();
    m_currentLayout->addWidget(m_chart);
    m_currentLayout->addWidget(FormText::caption(
        QStringLiteral("Der Wärmezustand kommt aus den Temperaturzonen des Kernels (normal bis kritisch). Gradzahlen "
                       "einzelner Sensoren werden nicht angezeigt.")));
}

void SystemMonitorSettings::showMemory(const MonitorSample& s)
{
    QFormLayout* f = addCurrentForm();
    f->addRow(QStringLiteral("Arbeitsspeicher"),
              value(oneDecimal(*s.memoryGB) + QStringLiteral(" / ") + oneDecimal(m_monitor.memoryTotalGB())
                    + QStringLiteral(" GB")));
    if (const auto share = m_monitor.compressorShare())
        f->addRow(QStringLiteral("Kompressor-Anteil"), value(percent(*share)));
    for (const ProcessUsage& p : m_monitor.processes()) {
        auto* name = value(p.name);
        name->setObjectName(QStringLiteral("process:%1").arg(p.pid));
        f->addRow(name, value(memoryBytes(p.memoryBytes)));
    }
}

void SystemMonitorSettings::showDisk(const MonitorSample& s)
{
    QFormLayout* f = addCurrentForm();
    f->addRow(QStringLiteral("Persönlicher Ordner frei"), value(oneDecimal(*s.diskFreeGB) + QStringLiteral(" GB")));
    if (m_monitor.diskReadPerSecond() && m_monitor.diskWritePerSecond()) {
        f->addRow(QStringLiteral("Lesen"), value(rate(m_monitor.diskReadPerSecond())));
        f->addRow(QStringLiteral("Schreiben"), value(rate(m_monitor.diskWritePerSecond())));
    }
}

void SystemMonitorSettings::showNetwork(const MonitorSample& s)
{
    QFormLayout* f = addCurrentForm();
    f->addRow(QStringLiteral("Empfangen"), value(rate(s.receivedPerSecond)));
    f->addRow(QStringLiteral("Senden"), value(rate(s.sentPerSecond)));
    f->addRow(QStringLiteral("Seit Aktivierung empfangen"), value(fileBytes(m_monitor.sessionReceived())));
    f->addRow(QStringLiteral("Seit Aktivierung gesendet"), value(fileBytes(m_monitor.sessionSent())));
    m_currentLayout->addWidget(FormText::caption(QStringLiteral(
        "Summe aktiver Schnittstellen ohne Loopback. VPN- und Brückenverkehr kann mehrfach gezählt werden.")));
    for (const QString& address : m_monitor.localAddresses()) {
        auto* line = value(address);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(font().pointSizeF() * 0.9);
        line->setFont(mono);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_currentLayout->addWidget(line);
    }
}

void SystemMonitorSettings::showPower(const MonitorSample& s)
{
    QFormLayout* f = addCurrentForm();
    if (s.battery)
        f->addRow(QStringLiteral("Akku"), value(QString::number(*s.battery) + QStringLiteral(" %")));
    const QString source = s.onPower ? QStringLiteral("Netzteil") : s.battery ? QStringLiteral("Akku")
                                                                              : QStringLiteral("Nicht gemeldet");
    f->addRow(QStringLiteral("Stromquelle"), value(source));
    if (const auto minutes = m_monitor.remainingMinutes())
        f->addRow(QStringLiteral("Geschätzte Restlaufzeit"), value(CountText::of(*minutes, QStringLiteral("Minute"), QStringLiteral("Minuten"))));
    if (const auto health = m_monitor.batteryHealth())
        f->addRow(QStringLiteral("Kapazität gegen Auslegung"), value(QString::number(*health) + QStringLiteral(" %")));
    if (const auto cycles = m_monitor.batteryCycles())
        f->addRow(QStringLiteral("Ladezyklen"), value(QString::number(*cycles)));
    if (!m_monitor.batteryHealth() && !m_monitor.batteryCycles())
        m_currentLayout->addWidget(FormText::caption(QStringLiteral("Dieses Gerät meldet keine öffentliche Gesundheitszahl.")));
}

void SystemMonitorSettings::rebuildDevices()
{
    Layouts::clear(m_devicesList);
    m_devices->setVisible(m_monitor.running() && m_prefs.monitorDevices());
    for (const QString& line : m_monitor.connectedDevices())
        m_devicesList->addWidget(FormText::plain(line));
}

void SystemMonitorSettings::rebuildNotices()
{
    m_notificationLabel->setText(m_notificationMessage.value_or(QString()));
    m_notificationLabel->setVisible(m_notificationMessage.has_value());
    const auto error = m_monitor.notificationError();
    m_errorLabel->setText(error.value_or(QString()));
    m_errorLabel->setVisible(error.has_value());
    Layouts::clear(m_noticesList);
    for (const QString& text : m_monitor.notices()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel;
        Symbols::setPixmap(icon, QStringLiteral("exclamationmark.triangle"), 14, Symbols::Ink::accentText());
        auto* label = value(text);
        Symbols::follow(label, label, Symbols::Ink::accentText(), [label](const QColor& tint) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, tint);
            label->setPalette(pal);
        });
        line->addWidget(icon);
        line->addWidget(label, 1);
        m_noticesList->addWidget(row);
    }
}

void SystemMonitorSettings::notifyToggled(bool on)
{
    // Switching off never asks and keeps an earlier message.
    if (!on)
        return;
    QPointer<SystemMonitorSettings> self(this);
    m_notifications.probe([self](const QString& failure) {
        if (!self || failure.isEmpty())
            return;
        self->m_notificationMessage = QStringLiteral("Mitteilungen konnten nicht aktiviert werden.");
        self->m_prefs.setNotify(false);
        self->rebuildNotices();
    });
}
