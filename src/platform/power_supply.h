#pragma once

#include "kit/export.h"

#include "kit/power_supply_rules.h"

#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Battery and mains power: UPower on the system bus while it answers, else
/// the kernel's /sys/class/power_supply below a root folder. `reading()`
/// never waits: UPower's values arrive by signal, sysfs is read on the call.
/// Main thread only.
class PowerSupply : public QObject {
    Q_OBJECT
public:
    static PowerSupply& shared();
    /// Makes `backend` the active one (the caller keeps it and installs
    /// nullptr before destroying it); nullptr restores the default.
    static void install(PowerSupply* backend);
    /// UPower first, sysfs below `root` until and unless UPower answers.
    static std::unique_ptr<PowerSupply> create(const QString& root);
    /// Only the kernel's files below `root`.
    static std::unique_ptr<PowerSupply> createSysfs(const QString& root);

    explicit PowerSupply(QObject* parent = nullptr) : QObject(parent) {}

    virtual PowerReading reading() = 0;
    /// "UPower" or "sysfs": where the values come from now.
    virtual QString source() const = 0;

Q_SIGNALS:
    /// UPower announced new values (sysfs announces nothing).
    void changed();
};

/// The supplies of a sysfs tree, read now.
PowerReading readPowerSupplies(const QString& root);

QUELLIX_EXPORT_END
