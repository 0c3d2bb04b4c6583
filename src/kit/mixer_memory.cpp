#include "kit/mixer_memory.h"

#include "kit/json_codec.h"
#include "kit/json_strings.h"

#include <charconv>
#include <cmath>

namespace {

/// The double that prints as the float's shortest form: 1.01f is written
/// as 1.01, not as 1.0099999904632568.
double shortestDouble(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double out = value;
    std::from_chars(text, end, out);
    return out;
}

} // namespace

QJsonValue MixerMemory::toJson() const
{
    QJsonObject outs;
    for (auto it = outputs.begin(); it != outputs.end(); ++it)
        outs.insert(it.key(), it.value());
    QJsonObject g;
    for (auto it = gains.begin(); it != gains.end(); ++it)
        g.insert(it.key(), shortestDouble(it.value()));
    return QJsonObject{{QStringLiteral("favorites"), QJsonArray::fromStringList(favorites)},
                       {QStringLiteral("outputs"), outs},
                       {QStringLiteral("gains"), g}};
}

std::optional<MixerMemory> MixerMemory::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto favorites = JsonStrings::decode(o.value(QStringLiteral("favorites")));
    const QJsonValue outs = o.value(QStringLiteral("outputs"));
    const QJsonValue g = o.value(QStringLiteral("gains"));
    if (!favorites || !outs.isObject() || !g.isObject())
        return std::nullopt;
    MixerMemory m;
    m.favorites = *favorites;
    const QJsonObject outObject = outs.toObject();
    for (auto it = outObject.begin(); it != outObject.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        m.outputs.insert(it.key(), it.value().toString());
    }
    const QJsonObject gainObject = g.toObject();
    for (auto it = gainObject.begin(); it != gainObject.end(); ++it) {
        if (!it.value().isDouble() || !std::isfinite(it.value().toDouble()))
            return std::nullopt;
        m.gains.insert(it.key(), static_cast<float>(it.value().toDouble()));
    }
    return m;
}
