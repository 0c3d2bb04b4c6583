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

namespace FocusPlan {

namespace {

/// Both directions are one rule: a state that was already on before the
/// focus is left alone at the start and at the end.
QList<Action> plan(const FocusRules& rules, const FocusSnapshot& state, bool on)
{
    using K = Action::Kind;
    QList<Action> actions;
    if (rules.doNotDisturb && !state.doNotDisturb)
        actions.append({K::setDoNotDisturb, on});
    if (rules.darkMode && !state.darkMode)
        actions.append({K::setDarkMode, on});
    if (rules.hideDesktopIcons && !state.desktopIconsHidden)
        actions.append({K::setDesktopIconsHidden, on});
    if (rules.keepAwake && !state.keepAwake)
        actions.append({K::setKeepAwake, on});
    return actions;
}

} // namespace

QList<Action> start(const FocusRules& rules, const FocusSnapshot& current) { return plan(rules, current, true); }

QList<Action> end(const FocusRules& rules, const FocusSnapshot& before) { return plan(rules, before, false); }

} // namespace FocusPlan
