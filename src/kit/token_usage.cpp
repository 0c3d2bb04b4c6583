#include "kit/token_usage.h"

#include "kit/swiss_number.h"

#include "kit/json_codec.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <cmath>

namespace {

/// The integer under the key; 0 when missing, not a number or not whole.
qint64 wholeNumber(const QJsonObject& usage, QLatin1StringView key)
{
    const QJsonValue v = usage.value(key);
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return 0;
    return static_cast<qint64>(d);
}

QString oneDecimal(double value, const char* unit)
{
    return SwissNumber::fixed(value, 1) + QLatin1Char(' ') + QLatin1StringView(unit);
}

} // namespace

TokenUsage TokenUsage::parse(const QByteArray& transcript)
{
    QHash<QString, QJsonObject> byKey;
    QList<QString> order;
    qint64 anonymous = 0;

    qsizetype start = 0;
    const qsizetype size = transcript.size();
    while (start < size) {
        qsizetype end = transcript.indexOf('\n', start);
        if (end < 0)
            end = size;
        const QByteArray line = QByteArray::fromRawData(transcript.constData() + start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        // Most transcript lines are user turns and tool results; a line that
        // names no assistant (not even through an escape) cannot count.
        if (!line.contains("assistant") && !line.contains("\\u"))
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            continue;
        const QJsonObject object = doc.object();
        const QJsonValue type = object.value(QLatin1StringView("type"));
        if (!type.isString() || type.toString() != QLatin1StringView("assistant"))
            continue;
        const QJsonValue message = object.value(QLatin1StringView("message"));
        if (!message.isObject())
            continue;
        const QJsonValue usage = message.toObject().value(QLatin1StringView("usage"));
        if (!usage.isObject())
            continue;
        const QJsonValue id = message.toObject().value(QLatin1StringView("id"));
        // The prefixes keep a message without id apart from every real id.
        const QString key = id.isString() ? QStringLiteral("i") + id.toString()
                                          : QStringLiteral("a%1").arg(anonymous++);
        if (!byKey.contains(key))
            order.append(key);
        byKey.insert(key, usage.toObject());
    }

    TokenUsage sum;
    for (const QString& key : order) {
        const QJsonObject usage = byKey.value(key);
        sum.input += wholeNumber(usage, QLatin1StringView("input_tokens"));
        sum.output += wholeNumber(usage, QLatin1StringView("output_tokens"));
        sum.cacheRead += wholeNumber(usage, QLatin1StringView("cache_read_input_tokens"));
        sum.cacheWrite += wholeNumber(usage, QLatin1StringView("cache_creation_input_tokens"));
    }
    sum.messages = order.size();
    return sum;
}

QString TokenUsage::format(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    if (count < 1000000) {
        const double thousands = static_cast<double>(count) / 1000.0;
        // Rounded to one decimal, the upper end reaches 1000,0: that is a million.
        if (QString::asprintf("%.1f", thousands).toDouble() < 1000.0)
            return oneDecimal(thousands, "Tsd.");
    }
    return oneDecimal(static_cast<double>(count) / 1000000.0, "Mio.");
}

QJsonValue TokenUsage::toJson() const
{
    return QJsonObject{
        {QStringLiteral("input"), input},
        {QStringLiteral("output"), output},
        {QStringLiteral("cacheRead"), cacheRead},
        {QStringLiteral("cacheWrite"), cacheWrite},
        {QStringLiteral("messages"), messages},
    };
}

std::optional<TokenUsage> TokenUsage::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto input = JsonField::required<qint64>(o, QStringLiteral("input"));
    auto output = JsonField::required<qint64>(o, QStringLiteral("output"));
    auto cacheRead = JsonField::required<qint64>(o, QStringLiteral("cacheRead"));
    auto cacheWrite = JsonField::required<qint64>(o, QStringLiteral("cacheWrite"));
    auto messages = JsonField::required<qint64>(o, QStringLiteral("messages"));
    if (!input || !output || !cacheRead || !cacheWrite || !messages)
        return std::nullopt;
    TokenUsage u;
    u.input = *input;
    u.output = *output;
    u.cacheRead = *cacheRead;
    u.cacheWrite = *cacheWrite;
    u.messages = *messages;
    return u;
}
