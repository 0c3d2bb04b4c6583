#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

/// What a focus period switches. Pure value; any thread.
struct FocusRules {
    bool doNotDisturb = false;
    bool darkMode = false;
    bool hideDesktopIcons = false;
    bool keepAwake = true;

    /// The four keys, all written.
    QJsonValue toJson() const;
    /// All four keys are required; a missing or mistyped one fails the record.
    static std::optional<FocusRules> fromJson(const QJsonValue& json);

    friend bool operator==(const FocusRules&, const FocusRules&) = default;
};
