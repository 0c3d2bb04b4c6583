#include "features/utilities/rules/scratch_note.h"

#include "kit/json_codec.h"

#include <QJsonObject>

QJsonValue ScratchNote::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("modified"), JsonDate::encode(modified)}};
}

std::optional<ScratchNote> ScratchNote::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto id = JsonField::required<QString>(o, QStringLiteral("id"));
    const auto title = JsonField::required<QString>(o, QStringLiteral("title"));
    const auto text = JsonField::required<QString>(o, QStringLiteral("text"));
    const auto modified = JsonField::required<QDateTime>(o, QStringLiteral("modified"));
    if (!id || !title || !text || !modified)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(*id);
    // Only the standard 36-character form counts.
    if (uuid.isNull() || id->size() != 36)
        return std::nullopt;
    return ScratchNote{uuid, *title, *text, *modified};
}

QString ScratchNote::trashName() const
{
    return QStringLiteral("Notiz-") + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md");
}
