#include "kit/island_navigation.h"

#include "kit/plain_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

QString IslandNavigation::rawValue(Placement p)
{
    switch (p) {
    case Placement::besideNotch: return QStringLiteral("besideNotch");
    case Placement::aboveTiles: return QStringLiteral("aboveTiles");
    }
    return QStringLiteral("besideNotch");
}

QString IslandNavigation::rawValue(Labels l)
{
    switch (l) {
    case Labels::selected: return QStringLiteral("selected");
    case Labels::icons: return QStringLiteral("icons");
    case Labels::all: return QStringLiteral("all");
    }
    return QStringLiteral("icons");
}

std::optional<IslandNavigation::Placement> IslandNavigation::placementFrom(const QString& raw)
{
    for (Placement p : allPlacements())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

std::optional<IslandNavigation::Labels> IslandNavigation::labelsFrom(const QString& raw)
{
    for (Labels l : allLabels())
        if (rawValue(l) == raw)
            return l;
    return std::nullopt;
}

QStringList IslandNavigation::ordered(const QStringList& all) const
{
    QStringList out;
    QSet<QString> kept;
    auto take = [&](const QString& id) {
        if (all.contains(id) && !kept.contains(id)) {
            kept.insert(id);
            out.append(id);
        }
    };
    for (const QString& id : order)
        take(id);
    for (const QString& id : all)
        take(id);
    return out;
}

QStringList IslandNavigation::visible(const QStringList& all) const
{
    QStringList out;
    const QStringList sorted = ordered(all);
    for (const QString& id : sorted)
        if (!hidden.contains(id))
            out.append(id);
    if (out.isEmpty() && !all.isEmpty())
        out.append(all.first());
    return out;
}

QString IslandNavigation::title(const QString& page, const QString& fallback) const
{
    const QString name = titles.value(page).trimmed();
    if (name.isEmpty())
        return fallback;
    return PlainText::firstGraphemes(name, titleLimit);
}

QJsonValue IslandNavigation::toJson() const
{
    QJsonArray orderJson;
    for (const QString& id : order)
        orderJson.append(id);
    // Sorted so the same record always gives the same bytes.
    QStringList hiddenSorted(hidden.begin(), hidden.end());
    hiddenSorted.sort();
    QJsonArray hiddenJson;
    for (const QString& id : hiddenSorted)
        hiddenJson.append(id);
    QJsonObject titlesJson;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        titlesJson.insert(it.key(), it.value());
    QJsonObject o;
    o.insert(QStringLiteral("order"), orderJson);
    o.insert(QStringLiteral("hidden"), hiddenJson);
    o.insert(QStringLiteral("placement"), rawValue(placement));
    o.insert(QStringLiteral("labels"), rawValue(labels));
    o.insert(QStringLiteral("showsDate"), showsDate);
    o.insert(QStringLiteral("showsSettings"), showsSettings);
    o.insert(QStringLiteral("titles"), titlesJson);
    return o;
}

QByteArray IslandNavigation::toData() const
{
    return QJsonDocument(toJson().toObject()).toJson(QJsonDocument::Compact);
}

namespace {

// The strings of an array; other elements are dropped so one bad entry does
// not cost the user the rest of the list.
std::optional<QStringList> stringsOf(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    const QJsonArray a = v.toArray();
    for (const QJsonValue& e : a)
        if (e.isString())
            out.append(e.toString());
    return out;
}

} // namespace

std::optional<IslandNavigation> IslandNavigation::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    IslandNavigation nav;
    if (auto list = stringsOf(o.value(QStringLiteral("order"))))
        nav.order = *list;
    if (auto list = stringsOf(o.value(QStringLiteral("hidden"))))
        nav.hidden = QSet<QString>(list->begin(), list->end());
    if (auto p = placementFrom(o.value(QStringLiteral("placement")).toString()))
        nav.placement = *p;
    if (auto l = labelsFrom(o.value(QStringLiteral("labels")).toString()))
        nav.labels = *l;
    if (const QJsonValue v = o.value(QStringLiteral("showsDate")); v.isBool())
        nav.showsDate = v.toBool();
    if (const QJsonValue v = o.value(QStringLiteral("showsSettings")); v.isBool())
        nav.showsSettings = v.toBool();
    if (const QJsonValue v = o.value(QStringLiteral("titles")); v.isObject()) {
        const QJsonObject t = v.toObject();
        for (auto it = t.constBegin(); it != t.constEnd(); ++it)
            if (it.value().isString())
                nav.titles.insert(it.key(), it.value().toString());
    }
    return nav;
}

IslandNavigation IslandNavigation::fromData(const QByteArray& data)
{
    if (data.isEmpty())
        return IslandNavigation();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return IslandNavigation();
    return fromJson(doc.object()).value_or(IslandNavigation());
}
