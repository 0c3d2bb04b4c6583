#include "kit/shortcut_button.h"

#include "kit/json_codec.h"

QJsonValue ShortcutButton::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("symbol"), symbol}};
}

std::optional<ShortcutButton> ShortcutButton::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto idText = JsonField::required<QString>(o, QStringLiteral("id"));
    auto name = JsonField::required<QString>(o, QStringLiteral("name"));
    auto symbol = JsonField::required<QString>(o, QStringLiteral("symbol"));
    if (!idText || !name || !symbol)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*idText);
    if (id.isNull())
        return std::nullopt;
    return ShortcutButton{id, *name, *symbol};
}
