#pragma once

#include "kit/export.h"

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What the mixer remembers per application (by application identifier):
/// the starred ones, the chosen output and the gain (0…2, 1 = unchanged).
/// Pure value; any thread.
struct MixerMemory {
    QStringList favorites;
    QMap<QString, QString> outputs;
    QMap<QString, float> gains;

    /// Always all three keys.
    QJsonValue toJson() const;
    /// All three keys are required; other keys are ignored.
    static std::optional<MixerMemory> fromJson(const QJsonValue& json);

    friend bool operator==(const MixerMemory&, const MixerMemory&) = default;
};

QUELLIX_EXPORT_END
