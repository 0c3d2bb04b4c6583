#include "ui/grid_probes.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

QString GridProbes::rawValue(Kind kind) { return kind == Kind::area ? QStringLiteral("area") : QStringLiteral("probe"); }

std::optional<GridProbes::Kind> GridProbes::kindFromRawValue(const QString& raw)
{
    if (raw == u"area")
        return Kind::area;
    if (raw == u"probe")
        return Kind::probe;
    return std::nullopt;
}

void GridProbes::setProbes(const QMap<QString, Probe>& probes)
{
    if (m_probes == probes)
        return;
    m_probes = probes;
    Q_EMIT probesChanged();
}

void GridProbes::setOwners(const QMap<QString, QUuid>& owners)
{
    if (m_owners == owners)
        return;
    m_owners = owners;
    Q_EMIT ownersChanged();
}

QJsonValue GridProbes::Probe::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), rawValue(kind));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("area"), area);
    if (edge)
        o.insert(QStringLiteral("edge"), *edge);
    o.insert(QStringLiteral("inset"), inset);
    o.insert(QStringLiteral("x"), x);
    o.insert(QStringLiteral("y"), y);
    o.insert(QStringLiteral("width"), width);
    o.insert(QStringLiteral("height"), height);
    return o;
}

QByteArray GridProbes::Probe::encoded() const
{
    const auto text = [](const QString& s) {
        // A one-element array gives the string's JSON escaping; take it out.
        const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return a.mid(1, a.size() - 2);
    };
    const auto number = [](double d) {
        const QByteArray a = QJsonDocument(QJsonArray{d}).toJson(QJsonDocument::Compact);
        return a.mid(1, a.size() - 2);
    };
    QByteArray out = "{\"kind\":" + text(rawValue(kind)) + ",\"name\":" + text(name) + ",\"area\":" + text(area);
    if (edge)
        out += ",\"edge\":" + text(*edge);
    out += ",\"inset\":" + number(inset) + ",\"x\":" + number(x) + ",\"y\":" + number(y) + ",\"width\":"
        + number(width) + ",\"height\":" + number(height) + "}";
    return out;
}

std::optional<GridProbes::Probe> GridProbes::Probe::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto string = [&o](const char* key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    const auto number = [&o](const char* key) -> std::optional<double> {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
    };
    const auto kindText = string("kind");
    const auto kind = kindText ? kindFromRawValue(*kindText) : std::nullopt;
    const auto name = string("name");
    const auto area = string("area");
    const auto inset = number("inset");
    const auto x = number("x");
    const auto y = number("y");
    const auto width = number("width");
    const auto height = number("height");
    if (!kind || !name || !area || !inset || !x || !y || !width || !height)
        return std::nullopt;
    Probe p{*kind, *name, *area, std::nullopt, *inset, *x, *y, *width, *height};
    const QJsonValue edge = o.value(QStringLiteral("edge"));
    if (edge.isString())
        p.edge = edge.toString();
    else if (!edge.isUndefined() && !edge.isNull())
        return std::nullopt;
    return p;
}
