#include "kit/power_supply_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PowerSupplyRules {

namespace {

std::optional<qint64> integer(const Uevent& supply, const QString& key)
{
    const auto it = supply.constFind(key);
    if (it == supply.constEnd())
        return std::nullopt;
    bool ok = false;
    const qint64 value = it->toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

bool isInternalBattery(const Uevent& supply)
{
    if (supply.value(QStringLiteral("TYPE")) != u"Battery")
        return false;
    // Mice, headsets and phones report their own batteries with scope Device.
    if (supply.value(QStringLiteral("SCOPE")) == u"Device")
        return false;
    return supply.value(QStringLiteral("PRESENT"), QStringLiteral("1")) != u"0";
}

/// Sums one field over the batteries; nothing when one of them lacks it.
std::optional<qint64> sum(const QList<Uevent>& batteries, const QString& key)
{
    qint64 total = 0;
    for (const Uevent& b : batteries) {
        const auto v = integer(b, key);
        if (!v || *v > std::numeric_limits<qint64>::max() - total)
            return std::nullopt;
        total += *v;
    }
    return total;
}

} // namespace

Uevent parseUevent(QByteArrayView text)
{
    Uevent out;
    const QString all = QString::fromUtf8(text);
    for (QStringView line : QStringView(all).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QStringView key = line.left(eq);
        if (key.startsWith(u"POWER_SUPPLY_"))
            key = key.mid(13);
        out.insert(key.toString(), line.mid(eq + 1).trimmed().toString());
    }
    return out;
}

PowerReading combine(const QList<Uevent>& supplies)
{
    PowerReading reading;
    QList<Uevent> batteries;
    bool mainsKnown = false;
    for (const Uevent& s : supplies) {
        const QString type = s.value(QStringLiteral("TYPE"));
        if (isInternalBattery(s)) {
            batteries << s;
        } else if (type == u"Mains" || type.startsWith(u"USB")) {
            mainsKnown = true;
            if (s.value(QStringLiteral("ONLINE")) == u"1")
                reading.onMains = true;
        }
    }
    if (!mainsKnown) {
        for (const Uevent& b : batteries) {
            const QString status = b.value(QStringLiteral("STATUS"));
            if (status == u"Charging" || status == u"Full" || status == u"Not charging")
                reading.onMains = true;
        }
    }
    if (batteries.isEmpty())
        return reading;

    // Energy (µWh) where every battery gives it, else charge (µAh).
    QString now = QStringLiteral("ENERGY_NOW"), full = QStringLiteral("ENERGY_FULL"),
            design = QStringLiteral("ENERGY_FULL_DESIGN"), rate = QStringLiteral("POWER_NOW");
    if (!sum(batteries, now) || !sum(batteries, full)) {
        now = QStringLiteral("CHARGE_NOW");
        full = QStringLiteral("CHARGE_FULL");
        design = QStringLiteral("CHARGE_FULL_DESIGN");
        rate = QStringLiteral("CURRENT_NOW");
    }
    const auto nowSum = sum(batteries, now);
    const auto fullSum = sum(batteries, full);
    if (nowSum && fullSum && *fullSum > 0) {
        reading.battery = int(std::min<qint64>(100, *nowSum * 100 / *fullSum));
    } else {
        qint64 capacity = 0;
        int counted = 0;
        for (const Uevent& b : batteries) {
            if (const auto c = integer(b, QStringLiteral("CAPACITY"))) {
                capacity += std::min<qint64>(*c, 100);
                ++counted;
            }
        }
        if (counted > 0)
            reading.battery = int(capacity / counted);
    }
    reading.healthPercent = BatteryHealthPlan::percent(fullSum, sum(batteries, design));
    if (const auto cycles = integer(batteries.constFirst(), QStringLiteral("CYCLE_COUNT")); cycles && *cycles > 0)
        reading.cycles = int(std::min<qint64>(*cycles, std::numeric_limits<int>::max()));

    if (!reading.onMains) {
        const auto rateSum = sum(batteries, rate);
        if (nowSum && rateSum && *rateSum > 0) {
            const double minutes = double(*nowSum) / double(*rateSum) * 60.0;
            if (std::isfinite(minutes) && minutes >= 1 && minutes < 100000)
                reading.minutesLeft = int(minutes);
        }
    }
    return reading;
}

} // namespace PowerSupplyRules

std::optional<int> BatteryHealthPlan::percent(std::optional<qint64> maxCapacity, std::optional<qint64> designCapacity)
{
    if (!maxCapacity || !designCapacity || *designCapacity < 1 || *maxCapacity < 0)
        return std::nullopt;
    const double value = std::round(double(*maxCapacity) / double(*designCapacity) * 100.0);
    return int(std::min(100.0, value));
}
