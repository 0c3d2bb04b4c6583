#include "kit/focus_rules.h"

#include "kit/json_codec.h"

QJsonValue FocusRules::toJson() const
{
    return QJsonObject{{QStringLiteral("doNotDisturb"), doNotDisturb},
                       {QStringLiteral("darkMode"), darkMode},
                       {QStringLiteral("hideDesktopIcons"), hideDesktopIcons},
                       {QStringLiteral("keepAwake"), keepAwake}};
}

std::optional<FocusRules> FocusRules::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto dnd = JsonField::required<bool>(o, QStringLiteral("doNotDisturb"));
    auto dark = JsonField::required<bool>(o, QStringLiteral("darkMode"));
    auto icons = JsonField::required<bool>(o, QStringLiteral("hideDesktopIcons"));
    auto awake = JsonField::required<bool>(o, QStringLiteral("keepAwake"));
    if (!dnd || !dark || !icons || !awake)
        return std::nullopt;
    return FocusRules{*dnd, *dark, *icons, *awake};
}
