#include "features/clipboard/rules/clip_item.h"

#include "kit/plain_text.h"
#include "kit/json_codec.h"

#include <QJsonObject>

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

} // namespace

ClipItem::ClipItem(Kind kind_, QString text_, QDateTime date_, bool pinned_)
    : id(QUuid::createUuid()), kind(kind_), text(std::move(text_)), date(std::move(date_)), pinned(pinned_)
{
}

QString ClipItem::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::text: return QStringLiteral("text");
    case Kind::image: return QStringLiteral("image");
    case Kind::file: return QStringLiteral("file");
    }
    return {};
}

std::optional<ClipItem::Kind> ClipItem::kindFrom(const QString& raw)
{
    for (Kind kind : {Kind::text, Kind::image, Kind::file}) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString ClipItem::preview() const
{
    QString line = text;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i).unicode()))
            continue;
        if (i > start) {
            line = text.mid(start, i - start);
            break;
        }
        start = i + 1;
    }
    if (PlainText::firstGraphemes(line, previewLength) == line)
        return line;
    return PlainText::firstGraphemes(line, previewLength - 1) + QStringLiteral("…");
}

QString ClipItem::rowText() const
{
    const QString shown = preview();
    if (kind != Kind::text || shown.endsWith(QStringLiteral("…")))
        return shown;
    const qsizetype at = text.indexOf(shown);
    if (at < 0)
        return shown;
    // Whatever follows the line, other than breaks and blanks, is more.
    for (qsizetype i = at + shown.size(); i < text.size(); ++i)
        if (!text.at(i).isSpace())
            return shown + QStringLiteral(" …");
    return shown;
}

QJsonValue ClipItem::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("kind"), rawValue(kind)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("date"), JsonDate::encode(date)},
                       {QStringLiteral("pinned"), pinned}};
}

std::optional<ClipItem> ClipItem::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto id = JsonField::required<QString>(o, QStringLiteral("id"));
    const auto kind = JsonField::required<QString>(o, QStringLiteral("kind"));
    const auto text = JsonField::required<QString>(o, QStringLiteral("text"));
    const auto date = JsonField::required<QDateTime>(o, QStringLiteral("date"));
    const auto pinned = JsonField::required<bool>(o, QStringLiteral("pinned"));
    if (!id || !kind || !text || !date || !pinned)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(*id);
    const auto k = kindFrom(*kind);
    if (uuid.isNull() || !k)
        return std::nullopt;
    ClipItem item;
    item.id = uuid;
    item.kind = *k;
    item.text = *text;
    item.date = *date;
    item.pinned = *pinned;
    return item;
}
