#include "kit/input_rules.h"

#include "kit/json_codec.h"
#include "kit/json_strings.h"

#include <algorithm>
#include <cmath>

QString ExtraMouseActions::title(ExtraMouseAction action)
{
    static constexpr std::array<const char*, 6> titles{"Keine Zusatzaktion", "Mission Control", "App-Fenster",
                                                       "Schreibtisch zeigen", "Nächster Space", "Vorheriger Space"};
    return QString::fromUtf8(titles[static_cast<size_t>(action)]);
}

WheelDelta InputRules::scroll(double vertical, double horizontal, bool shift) const
{
    if (std::isfinite(scrollMultiplier)) {
        const double factor = std::clamp(scrollMultiplier, 0.1, 5.0);
        vertical *= factor;
        horizontal *= factor;
    }
    if (invertVertical)
        vertical = -vertical;
    if (invertHorizontal)
        horizontal = -horizontal;
    if (shift && shiftScrollsSideways) {
        horizontal += vertical;
        vertical = 0;
    }
    return {vertical, horizontal};
}

QJsonValue InputRules::toJson() const
{
    QJsonObject o;
#define QUELLIX_PUT_FLAG(name) o.insert(QStringLiteral(#name), name);
#define QUELLIX_PUT_ACTION(name) o.insert(QStringLiteral(#name), RawEnum::rawValue(name));
    QUELLIX_INPUT_FLAGS_A(QUELLIX_PUT_FLAG)
    o.insert(QStringLiteral("scrollMultiplier"), scrollMultiplier);
    QUELLIX_INPUT_FLAGS_B(QUELLIX_PUT_FLAG)
    QUELLIX_INPUT_ACTIONS(QUELLIX_PUT_ACTION)
    o.insert(QStringLiteral("blockMusicLaunch"), blockMusicLaunch);
#undef QUELLIX_PUT_FLAG
#undef QUELLIX_PUT_ACTION
    QStringList apps(excludedApps.begin(), excludedApps.end());
    std::sort(apps.begin(), apps.end());
    o.insert(QStringLiteral("excludedApps"), QJsonArray::fromStringList(apps));
    return o;
}

std::optional<InputRules> InputRules::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    InputRules r;
    bool ok = true;
    auto flag = [&](const char* key, bool& field) {
        if (auto v = JsonField::optional<bool>(o, QLatin1String(key), field))
            field = *v;
        else
            ok = false;
    };
    auto action = [&](const char* key, ExtraMouseAction& field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return;
        auto a = v.isString() ? RawEnum::fromRawValue<ExtraMouseAction>(v.toString()) : std::nullopt;
        if (a)
            field = *a;
        else
            ok = false;
    };
#define QUELLIX_GET_FLAG(name) flag(#name, r.name);
#define QUELLIX_GET_ACTION(name) action(#name, r.name);
    QUELLIX_INPUT_FLAGS_A(QUELLIX_GET_FLAG)
    QUELLIX_INPUT_FLAGS_B(QUELLIX_GET_FLAG)
    QUELLIX_INPUT_ACTIONS(QUELLIX_GET_ACTION)
    flag("blockMusicLaunch", r.blockMusicLaunch);
#undef QUELLIX_GET_FLAG
#undef QUELLIX_GET_ACTION
    if (auto m = JsonField::optional<double>(o, QStringLiteral("scrollMultiplier"), 1.0))
        r.scrollMultiplier = *m;
    else
        ok = false;
    const QJsonValue apps = o.value(QStringLiteral("excludedApps"));
    if (!apps.isUndefined() && !apps.isNull()) {
        if (auto list = JsonStrings::decode(apps))
            r.excludedApps = QSet<QString>(list->begin(), list->end());
        else
            ok = false;
    }
    if (!ok)
        return std::nullopt;
    return r;
}
