#include "features/linara/rules/window_layout.h"

#include "kit/json_codec.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

std::optional<double> finite(const QJsonValue& v)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

/// [[x, y], [width, height]]
std::optional<QRectF> frameOf(const QJsonValue& json)
{
    if (!json.isArray())
        return std::nullopt;
    const QJsonArray outer = json.toArray();
    if (outer.size() != 2 || !outer.at(0).isArray() || !outer.at(1).isArray())
        return std::nullopt;
    const QJsonArray origin = outer.at(0).toArray();
    const QJsonArray size = outer.at(1).toArray();
    if (origin.size() != 2 || size.size() != 2)
        return std::nullopt;
    const auto x = finite(origin.at(0)), y = finite(origin.at(1)), w = finite(size.at(0)), h = finite(size.at(1));
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

bool isLayoutBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

} // namespace

QJsonValue WindowLayout::Entry::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("bundleID"), appId);
    if (appPath)
        o.insert(QStringLiteral("appPath"), *appPath);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("frame"), QJsonArray{QJsonArray{frame.x(), frame.y()}, QJsonArray{frame.width(), frame.height()}});
    return o;
}

std::optional<WindowLayout::Entry> WindowLayout::Entry::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto app = JsonField::required<QString>(o, QStringLiteral("bundleID"));
    auto title = JsonField::required<QString>(o, QStringLiteral("title"));
    auto frame = frameOf(o.value(QStringLiteral("frame")));
    if (!app || !title || !frame)
        return std::nullopt;
    std::optional<QString> path;
    if (o.contains(QStringLiteral("appPath"))) {
        auto p = JsonCodec<QString>::decode(o.value(QStringLiteral("appPath")));
        if (!p)
            return std::nullopt;
        path = *p;
    }
    return Entry(*app, path, *title, *frame);
}

QJsonValue WindowLayout::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("entries"), JsonCodec<QList<Entry>>::encode(entries));
    return o;
}

std::optional<WindowLayout> WindowLayout::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto idText = JsonField::required<QString>(o, QStringLiteral("id"));
    auto name = JsonField::required<QString>(o, QStringLiteral("name"));
    auto entries = JsonField::required<QList<Entry>>(o, QStringLiteral("entries"));
    if (!idText || !name || !entries || idText->size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*idText);
    if (id.isNull())
        return std::nullopt;
    WindowLayout layout;
    layout.id = id;
    layout.name = *name;
    layout.entries = std::move(*entries);
    return layout;
}

namespace WindowLayouts {

Decoded decode(const QJsonValue& json)
{
    Decoded out;
    if (!json.isArray()) {
        out.unreadable = true;
        return out;
    }
    const QJsonArray list = json.toArray();
    for (const QJsonValue& item : list) {
        if (auto layout = WindowLayout::fromJson(item))
            out.layouts.append(std::move(*layout));
        else
            ++out.skipped;
    }
    return out;
}

QString trimmedName(const QString& typed)
{
    qsizetype start = 0, end = typed.size();
    while (start < end && isLayoutBlank(typed.at(start)))
        ++start;
    while (end > start && isLayoutBlank(typed.at(end - 1)))
        --end;
    return typed.mid(start, end - start);
}

QString savedName(const QString& typed, int remaining)
{
    const QString name = trimmedName(typed);
    return name.isEmpty() ? QStringLiteral("Anordnung %1").arg(remaining + 1) : name;
}

} // namespace WindowLayouts
