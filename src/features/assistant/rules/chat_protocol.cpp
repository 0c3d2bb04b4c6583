#include "features/assistant/rules/chat_protocol.h"

#include "kit/plain_text.h"

#include <QJsonDocument>
#include <QUrl>

namespace ChatProtocol {

namespace {

QString typeName(Parameter::Type type)
{
    switch (type) {
    case Parameter::Type::integer: return QStringLiteral("integer");
    case Parameter::Type::boolean: return QStringLiteral("boolean");
    case Parameter::Type::string: break;
    }
    return QStringLiteral("string");
}

/// A server's error text, cut to a sentence's length and made plain.
QString plainDetail(QString text)
{
    text = text.simplified();
    if (text.size() > 200)
        text = text.left(199) + u'…';
    return PlainText::visible(text);
}

} // namespace

QJsonArray toolsJson(const QList<Tool>& tools)
{
    QJsonArray list;
    for (const Tool& tool : tools) {
        QJsonObject properties;
        QJsonArray required;
        for (const Parameter& p : tool.parameters) {
            QJsonObject property{{QStringLiteral("type"), typeName(p.type)},
                                 {QStringLiteral("description"), p.description}};
            if (p.minimum)
                property.insert(QStringLiteral("minimum"), double(*p.minimum));
            if (p.maximum)
                property.insert(QStringLiteral("maximum"), double(*p.maximum));
            properties.insert(p.name, property);
            required.append(p.name);
        }
        const QJsonObject parameters{{QStringLiteral("type"), QStringLiteral("object")},
                                     {QStringLiteral("properties"), properties},
                                     {QStringLiteral("required"), required}};
        const QJsonObject function{{QStringLiteral("name"), tool.name},
                                   {QStringLiteral("description"), tool.description},
                                   {QStringLiteral("parameters"), parameters}};
        list.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
                                {QStringLiteral("function"), function}});
    }
    return list;
}

QByteArray chatBody(const QString& model, const QJsonArray& messages, const QList<Tool>& tools, bool stream)
{
    QJsonObject body{{QStringLiteral("model"), model},
                     {QStringLiteral("messages"), messages},
                     {QStringLiteral("stream"), stream}};
    if (!tools.isEmpty())
        body.insert(QStringLiteral("tools"), toolsJson(tools));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QJsonObject systemMessage(const QString& text)
{
    return {{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), text}};
}

QJsonObject userMessage(const QString& text)
{
    return {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), text}};
}

QJsonObject assistantToolCalls(const QString& content, const QJsonArray& calls)
{
    return {{QStringLiteral("role"), QStringLiteral("assistant")},
            {QStringLiteral("content"), content},
            {QStringLiteral("tool_calls"), calls}};
}

QJsonObject toolMessage(const QString& callId, const QString& name, const QString& text)
{
    return {{QStringLiteral("role"), QStringLiteral("tool")},
            {QStringLiteral("tool_call_id"), callId},
            {QStringLiteral("name"), name},
            {QStringLiteral("content"), text}};
}

QStringList modelIds(const QByteArray& body)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    QStringList ids;
    for (const QJsonValue& v : root.value(QLatin1String("data")).toArray()) {
        if (const QString id = v.toObject().value(QLatin1String("id")).toString(); !id.isEmpty())
            ids.append(id);
    }
    if (ids.isEmpty()) {
        for (const QJsonValue& v : root.value(QLatin1String("models")).toArray()) {
            if (const QString id = v.toObject().value(QLatin1String("name")).toString(); !id.isEmpty())
                ids.append(id);
        }
    }
    return ids;
}

Outcome classifyStreamError(const QString& type, const QString& message)
{
    if (type == u"exceed_context_size_error" || message.contains(QLatin1String("context size"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("context length"), Qt::CaseInsensitive))
        return {Outcome::Kind::contextExceeded, plainDetail(message)};
    if (type == u"unavailable_error" || message.contains(QLatin1String("loading model"), Qt::CaseInsensitive))
        return {Outcome::Kind::loading, plainDetail(message)};
    return {Outcome::Kind::other, plainDetail(message)};
}

Outcome classify(int status, const QByteArray& body)
{
    const QJsonObject root = QJsonDocument::fromJson(body.left(64 * 1024)).object();
    QString type;
    QString text;
    if (root.value(QLatin1String("error")).isObject()) {
        const QJsonObject e = root.value(QLatin1String("error")).toObject();
        type = e.value(QLatin1String("type")).toString();
        text = e.value(QLatin1String("message")).toString();
    } else {
        text = root.value(QLatin1String("error")).toString();
    }
    Outcome outcome = classifyStreamError(type, text);
    if (status == 503 && outcome.kind == Outcome::Kind::other)
        outcome.kind = Outcome::Kind::loading;
    if (outcome.detail.isEmpty())
        outcome.detail = QStringLiteral("Der Server antwortete mit Status %1.").arg(status);
    return outcome;
}

QUrl below(const QUrl& endpoint, const QString& path)
{
    QUrl url = endpoint;
    QString base = url.path();
    if (!base.endsWith(u'/'))
        base += u'/';
    url.setPath(base + path);
    return url;
}

} // namespace ChatProtocol
