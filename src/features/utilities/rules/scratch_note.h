#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One scratch note. Its record has exactly "id", "title", "text" and
/// "modified" (ISO 8601, whole seconds, UTC); a record that lacks one does
/// not decode. Pure; any thread.
struct ScratchNote {
    QUuid id;
    QString title;
    QString text;
    QDateTime modified;

    friend bool operator==(const ScratchNote&, const ScratchNote&) = default;

    QJsonValue toJson() const;
    static std::optional<ScratchNote> fromJson(const QJsonValue& json);

    /// "Notiz-<ID in upper case>.md", the name a deleted note has in the Trash.
    QString trashName() const;
};

QUELLIX_EXPORT_END
