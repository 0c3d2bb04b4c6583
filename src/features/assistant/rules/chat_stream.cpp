#include "features/assistant/rules/chat_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool ChatStream::feed(const QByteArray& piece)
{
    if (m_overflowed)
        return false;
    m_pending += piece;
    bool changed = false;
    qsizetype start = 0;
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
        if (end - start > maxBytes)
            break; // the same whether the line came whole or in pieces
        QByteArray one = m_pending.mid(start, end - start);
        if (one.endsWith('\r'))
            one.chop(1);
        changed |= line(one);
        start = end + 1;
        if (m_overflowed)
            return changed;
    }
    m_pending.remove(0, start);
    if (m_pending.size() > maxBytes) {
        m_overflowed = true;
        m_error = QStringLiteral("Die Antwort ist zu gross.");
        m_pending.clear();
    }
    return changed;
}

bool ChatStream::finish()
{
    if (m_overflowed || m_pending.isEmpty())
        return false;
    const QByteArray rest = m_pending;
    m_pending.clear();
    return line(rest.endsWith('\r') ? rest.chopped(1) : rest);
}

bool ChatStream::line(const QByteArray& text)
{
    if (!text.startsWith("data:"))
        return false; // comments, "event:", "id:", blank separators
    const QByteArray data = text.mid(5).trimmed();
    if (data == "[DONE]") {
        m_done = true;
        return false;
    }
    return chunk(data);
}

bool ChatStream::chunk(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("error")).isObject()) {
        const QJsonObject e = root.value(QLatin1String("error")).toObject();
        m_error = e.value(QLatin1String("message")).toString();
        m_errorType = e.value(QLatin1String("type")).toString();
        if (m_errorType.isEmpty())
            m_errorType = e.value(QLatin1String("code")).toString();
        if (m_error.isEmpty())
            m_error = QStringLiteral("Fehler des Sprachmodells");
        return false;
    }
    if (root.value(QLatin1String("error")).isString()) {
        m_error = root.value(QLatin1String("error")).toString();
        return false;
    }
    const QJsonArray choices = root.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty() || !choices.first().isObject())
        return false;
    const QJsonObject choice = choices.first().toObject();
    if (const QJsonValue reason = choice.value(QLatin1String("finish_reason")); reason.isString())
        m_finishReason = reason.toString();
    const QJsonObject delta = choice.value(QLatin1String("delta")).toObject();
    bool changed = false;
    if (const QJsonValue content = delta.value(QLatin1String("content")); content.isString()
        && !content.toString().isEmpty()) {
        if (m_content.size() + content.toString().size() > maxBytes) {
            m_overflowed = true;
            m_error = QStringLiteral("Die Antwort ist zu gross.");
            return false;
        }
        m_content += content.toString();
        changed = true;
    }
    for (const QJsonValue& value : delta.value(QLatin1String("tool_calls")).toArray()) {
        const QJsonObject call = value.toObject();
        const int index = call.value(QLatin1String("index")).toInt(int(m_calls.size()));
        ToolCall* target = nullptr;
        for (ToolCall& known : m_calls) {
            if (known.index == index)
                target = &known;
        }
        if (!target) {
            if (m_calls.size() >= 16)
                continue;
            m_calls.append(ToolCall{index, {}, {}, {}});
            target = &m_calls.last();
        }
        if (const QString id = call.value(QLatin1String("id")).toString(); !id.isEmpty())
            target->id = id;
        const QJsonObject function = call.value(QLatin1String("function")).toObject();
        target->name += function.value(QLatin1String("name")).toString();
        const QJsonValue arguments = function.value(QLatin1String("arguments"));
        if (arguments.isString())
            target->arguments += arguments.toString();
        else if (arguments.isObject()) // some servers send the object itself
            target->arguments = QString::fromUtf8(QJsonDocument(arguments.toObject()).toJson(QJsonDocument::Compact));
        if (target->arguments.size() > maxBytes) {
            m_overflowed = true;
            m_error = QStringLiteral("Die Antwort ist zu gross.");
            return changed;
        }
    }
    return changed;
}
