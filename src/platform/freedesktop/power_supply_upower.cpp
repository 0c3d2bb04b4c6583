#include "platform/power_supply.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QVariantMap>

#include <cmath>

Q_LOGGING_CATEGORY(lcPower, "ch.tarnwick.quellix.power")

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString managerPath = QStringLiteral("/org/freedesktop/UPower");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int timeoutMs = 5000;

PowerSupply* g_installed = nullptr;

QString sysfsPath(const QString& root)
{
    QString base = root;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return (base == u"/" ? QString() : base) + QStringLiteral("/sys/class/power_supply");
}

class SysfsPowerSupply final : public PowerSupply {
public:
    explicit SysfsPowerSupply(QString root) : m_root(std::move(root)) {}
    PowerReading reading() override { return readPowerSupplies(m_root); }
    QString source() const override { return QStringLiteral("sysfs"); }

private:
    QString m_root;
};

/// UPower's device types and states.
constexpr uint typeLinePower = 1;
constexpr uint typeBattery = 2;
constexpr uint stateDischarging = 2;

class UPowerSupply final : public PowerSupply {
    Q_OBJECT
public:
    explicit UPowerSupply(QString root) : m_root(std::move(root))
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return;
        bus.connect(service, managerPath, service, QStringLiteral("DeviceAdded"), this, SLOT(enumerate()));
        bus.connect(service, managerPath, service, QStringLiteral("DeviceRemoved"), this, SLOT(enumerate()));
        enumerate();
    }

    PowerReading reading() override { return m_answered ? m_reading : readPowerSupplies(m_root); }
    QString source() const override { return m_answered ? QStringLiteral("UPower") : QStringLiteral("sysfs"); }

public Q_SLOTS:
    // Slots by name: bus signals connect only through the old syntax.
    void enumerate();
    void deviceChanged(const QDBusMessage& message);

private:
    void readDevice(const QString& path);
    void recompute();

    QString m_root;
    bool m_answered = false;
    QHash<QString, QVariantMap> m_devices;
    PowerReading m_reading;
};

QVariantMap demarshal(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(qvariant_cast<QDBusArgument>(value));
    return value.toMap();
}

} // namespace

void UPowerSupply::enumerate()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, managerPath, service, QStringLiteral("EnumerateDevices"));
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCDebug(lcPower) << "no UPower:" << reply.errorName();
            return;
        }
        const auto arg = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
        const QList<QDBusObjectPath> paths = qdbus_cast<QList<QDBusObjectPath>>(arg);
        QHash<QString, QVariantMap> kept;
        for (const QDBusObjectPath& p : paths) {
            const QString path = p.path();
            if (m_devices.contains(path))
                kept.insert(path, m_devices.value(path));
            else
                QDBusConnection::systemBus().connect(service, path, propertiesInterface,
                                                     QStringLiteral("PropertiesChanged"), this,
                                                     SLOT(deviceChanged(QDBusMessage)));
            readDevice(path);
        }
        m_devices = kept;
        m_answered = true;
        recompute();
    });
}

void UPowerSupply::readDevice(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("GetAll"));
    call << deviceInterface;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        m_devices.insert(path, demarshal(reply.arguments().constFirst()));
        recompute();
    });
}

void UPowerSupply::deviceChanged(const QDBusMessage& message)
{
    // A property change may arrive without its value; read the device again.
    readDevice(message.path());
}

void UPowerSupply::recompute()
{
    PowerReading r;
    double energy = 0, full = 0, design = 0;
    double percentSum = 0;
    int batteries = 0;
    bool energyKnown = true;
    bool anyLine = false;
    bool discharging = false;
    qint64 secondsLeft = 0;
    std::optional<int> cycles;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        const QVariantMap& d = *it;
        const uint type = d.value(QStringLiteral("Type")).toUInt();
        if (type == typeLinePower) {
            anyLine = true;
            if (d.value(QStringLiteral("Online")).toBool())
                r.onMains = true;
            continue;
        }
        // Only the computer's own batteries supply it (a mouse's does not).
        if (type != typeBattery || !d.value(QStringLiteral("PowerSupply")).toBool()
            || !d.value(QStringLiteral("IsPresent")).toBool())
            continue;
        ++batteries;
        percentSum += d.value(QStringLiteral("Percentage")).toDouble();
        const double e = d.value(QStringLiteral("Energy")).toDouble();
        const double f = d.value(QStringLiteral("EnergyFull")).toDouble();
        if (!(f > 0))
            energyKnown = false;
        energy += e;
        full += f;
        design += d.value(QStringLiteral("EnergyFullDesign")).toDouble();
        if (d.value(QStringLiteral("State")).toUInt() == stateDischarging)
            discharging = true;
        secondsLeft += d.value(QStringLiteral("TimeToEmpty")).toLongLong();
        if (!cycles) {
            const int c = d.value(QStringLiteral("ChargeCycles"), -1).toInt();
            if (c > 0)
                cycles = c;
        }
    }
    if (!anyLine && batteries > 0)
        r.onMains = !discharging;
    if (batteries > 0) {
        r.battery = energyKnown && full > 0 ? int(std::min(100.0, std::floor(energy * 100.0 / full)))
                                            : int(percentSum / batteries);
        if (design > 0 && full > 0)
            r.healthPercent = int(std::min(100.0, std::round(full / design * 100.0)));
        r.cycles = cycles;
        if (!r.onMains && secondsLeft > 0)
            r.minutesLeft = int(secondsLeft / 60);
    }
    if (r == m_reading)
        return;
    m_reading = r;
    Q_EMIT changed();
}

PowerSupply& PowerSupply::shared()
{
    if (g_installed)
        return *g_installed;
    static const std::unique_ptr<PowerSupply> backend = create(QStringLiteral("/"));
    return *backend;
}

void PowerSupply::install(PowerSupply* backend) { g_installed = backend; }

std::unique_ptr<PowerSupply> PowerSupply::create(const QString& root) { return std::make_unique<UPowerSupply>(root); }

std::unique_ptr<PowerSupply> PowerSupply::createSysfs(const QString& root)
{
    return std::make_unique<SysfsPowerSupply>(root);
}

PowerReading readPowerSupplies(const QString& root)
{
    QList<PowerSupplyRules::Uevent> supplies;
    const QDir dir(sysfsPath(root));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        QFile uevent(dir.filePath(name) + QStringLiteral("/uevent"));
        if (uevent.open(QIODevice::ReadOnly))
            supplies << PowerSupplyRules::parseUevent(uevent.read(16 * 1024));
    }
    return PowerSupplyRules::combine(supplies);
}

#include "power_supply_upower.moc"
