#include "features/systemtools/rules/favorite_tool_action.h"

#include "kit/json_codec.h"

#include <QJsonObject>

QJsonValue FavoriteToolAction::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("kind"), RawEnum::rawValue(kind)},
                       {QStringLiteral("target"), target},
                       {QStringLiteral("title"), title}};
}

std::optional<FavoriteToolAction> FavoriteToolAction::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto idText = JsonField::required<QString>(o, QStringLiteral("id"));
    const auto title = JsonField::required<QString>(o, QStringLiteral("title"));
    const auto kindText = JsonField::required<QString>(o, QStringLiteral("kind"));
    const auto target = JsonField::required<QString>(o, QStringLiteral("target"));
    if (!idText || !title || !kindText || !target)
        return std::nullopt;
    const auto kind = RawEnum::fromRawValue<Kind>(*kindText);
    const QUuid id = QUuid::fromString(*idText);
    if (!kind || id.isNull())
        return std::nullopt;
    return FavoriteToolAction{id, *title, *kind, *target};
}

namespace FavoriteList {

std::optional<QList<FavoriteToolAction>> moved(const QList<FavoriteToolAction>& list, const QUuid& id, int offset)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const FavoriteToolAction& f) { return f.id == id; });
    if (it == list.cend())
        return std::nullopt;
    const qsizetype from = it - list.cbegin();
    const qsizetype to = from + offset;
    if (to < 0 || to >= list.size())
        return std::nullopt;
    QList<FavoriteToolAction> out = list;
    out.swapItemsAt(from, to);
    return out;
}

QList<FavoriteToolAction> removed(const QList<FavoriteToolAction>& list, const QUuid& id)
{
    QList<FavoriteToolAction> out;
    for (const FavoriteToolAction& f : list) {
        if (f.id != id)
            out << f;
    }
    return out;
}

} // namespace FavoriteList
