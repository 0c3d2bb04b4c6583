#pragma once

#include "kit/export.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One button of the shortcuts tile: the shortcut it runs and its icon.
/// Pure value; any thread.
struct ShortcutButton {
    QUuid id;
    QString name;
    QString symbol;

    /// A button with a fresh identity.
    static ShortcutButton make(const QString& name, const QString& symbol)
    {
        return ShortcutButton{QUuid::createUuid(), name, symbol};
    }

    /// {"id": upper-case UUID text, "name", "symbol"}.
    QJsonValue toJson() const;
    /// All three keys are required.
    static std::optional<ShortcutButton> fromJson(const QJsonValue& json);

    friend bool operator==(const ShortcutButton&, const ShortcutButton&) = default;
};

QUELLIX_EXPORT_END
