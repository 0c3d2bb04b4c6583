#pragma once

#include "kit/export.h"

#include "kit/module.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Four ready-made, nested module selections; each holds the modules of the
/// one before it. Constant data; any thread.
class ModuleProfile {
public:
    enum Value : quint8 { essentials, productivity, development, all };

    constexpr ModuleProfile(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const QList<ModuleProfile>& allCases();
    static std::optional<ModuleProfile> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString subtitle() const;
    /// Lists show them in catalogue order (Modules::ordered).
    ModuleSet modules() const;

private:
    Value m_value;
};

QUELLIX_EXPORT_END
