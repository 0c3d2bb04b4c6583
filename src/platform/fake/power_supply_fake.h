#pragma once

#include "kit/export.h"

#include "platform/power_supply.h"

QUELLIX_EXPORT_BEGIN

/// Power values as a test sets them.
class FakePowerSupply final : public PowerSupply {
    Q_OBJECT
public:
    using PowerSupply::PowerSupply;
    PowerReading reading() override { return value; }
    QString source() const override { return QStringLiteral("fake"); }
    void set(const PowerReading& reading)
    {
        value = reading;
        Q_EMIT changed();
    }
    PowerReading value;
};

QUELLIX_EXPORT_END
