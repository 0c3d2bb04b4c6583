#include "features/usage/rules/usage_readers.h"

#include "features/usage/rules/usage_json.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

using namespace UsageJson;

namespace {

void takeNewer(FileScan& scan, const QDateTime& time)
{
    if (!scan.newest || time > *scan.newest)
        scan.newest = time;
}

void addTokens(FileScan& scan, const QString& model, qint64 tokens)
{
    qint64& entry = scan.models[model];
    entry = saturatingAdd(entry, tokens);
}

} // namespace

// Claude Code

void ClaudeUsageReader::line(QByteArrayView bytes)
{
    const auto object = UsageJson::object(bytes);
    if (!object)
        return;
    if (const auto cwd = text(object->value(u"cwd")); cwd && !cwd->isEmpty())
        m_scan.detail = *cwd;
    if (const auto stamp = text(object->value(u"timestamp")))
        if (const auto time = ModelUsageTime::iso(*stamp))
            takeNewer(m_scan, *time);
    if (object->value(u"type") != QJsonValue(QStringLiteral("assistant")))
        return;
    const QJsonValue message = object->value(u"message");
    if (!message.isObject() || !message[u"usage"].isObject())
        return;
    QString id;
    if (const auto given = text(message[u"id"]))
        id = QStringLiteral("id:") + *given;
    else
        id = QStringLiteral("anon-") + QString::number(++m_anonymous);
    const QString model = text(message[u"model"]).value_or(QStringLiteral("claude"));
    if (!m_messages.contains(id))
        m_order.append(id);
    m_messages.insert(id, {model, message[u"usage"].toObject()});
}

FileScan ClaudeUsageReader::finish()
{
    static const char* const keys[] = {"input_tokens", "output_tokens", "cache_read_input_tokens",
                                       "cache_creation_input_tokens"};
    for (const QString& id : std::as_const(m_order)) {
        const Message& message = m_messages[id];
        qint64 tokens = 0;
        for (const char* key : keys)
            tokens = saturatingAdd(tokens, integer(message.usage.value(QLatin1String(key))).value_or(0));
        addTokens(m_scan, message.model, tokens);
        // Named messages can reappear in a copied session's file.
        if (id.startsWith(u"id:"))
            m_scan.messages.insert(id, {message.model, tokens});
    }
    return m_scan;
}

FileScan ClaudeUsage::scan(QByteArrayView data)
{
    ClaudeUsageReader reader;
    eachLine(data, [&](QByteArrayView line) { reader.line(line); });
    return reader.finish();
}

// Codex

void CodexUsageReader::line(QByteArrayView bytes)
{
    const auto object = UsageJson::object(bytes);
    if (!object)
        return;
    const QJsonObject payload = object->value(u"payload").toObject();
    auto kind = text(payload.value(u"type"));
    if (!kind)
        kind = text(object->value(u"type"));
    if (!kind)
        return;
    QDateTime time = m_modified;
    if (const auto stamp = text(object->value(u"timestamp")))
        time = ModelUsageTime::iso(*stamp).value_or(m_modified);
    if (*kind == u"turn_context") {
        if (const auto model = text(payload.value(u"model")); model && !model->isEmpty())
            m_model = *model;
        if (const auto cwd = text(payload.value(u"cwd")); cwd && !cwd->isEmpty())
            m_scan.detail = *cwd;
        takeNewer(m_scan, time);
    } else if (*kind == u"token_usage_record") {
        const QJsonValue usage = payload.value(u"usage");
        if (!usage.isObject())
            return;
        const auto count = integer(usage[u"total_tokens"]);
        if (!count || *count < 1)
            return;
        addTokens(m_scan, m_model, *count);
        takeNewer(m_scan, time);
    } else if (*kind == u"token_count") {
        const QJsonValue limits = payload.value(u"rate_limits");
        if (time > m_scan.quotaStamp && limits.isObject()) {
            m_scan.quotaStamp = time;
            m_scan.quotas = CodexUsage::quotas(limits.toObject());
        }
    }
}

FileScan CodexUsage::scan(QByteArrayView data, const QDateTime& modified)
{
    CodexUsageReader reader(modified);
    eachLine(data, [&](QByteArrayView line) { reader.line(line); });
    return reader.finish();
}

QString CodexUsage::windowLabel(qint64 minutes)
{
    if (minutes >= 1440)
        return QString::number(minutes / 1440) + QStringLiteral("-Tage-Fenster");
    return QString::number(minutes / 60) + QStringLiteral("-Stunden-Fenster");
}

QList<UsageQuota> CodexUsage::quotas(const QJsonObject& rateLimits)
{
    QList<UsageQuota> out;
    for (const char* key : {"primary", "secondary"}) {
        const QJsonValue window = rateLimits.value(QLatin1String(key));
        if (!window.isObject() || !window[u"used_percent"].isDouble())
            continue;
        UsageQuota quota;
        quota.provider = AIProvider::codex;
        quota.window = windowLabel(integer(window[u"window_minutes"]).value_or(0));
        quota.usedPercent = window[u"used_percent"].toDouble();
        const QJsonValue resets = window[u"resets_at"];
        if (resets.isDouble() && std::isfinite(resets.toDouble()) && std::fabs(resets.toDouble()) < 1e13)
            quota.resets = QDateTime::fromMSecsSinceEpoch(qint64(resets.toDouble() * 1000), Qt::UTC);
        out.append(quota);
    }
    return out;
}

// Copilot

namespace {

const QSet<QString>& copilotKinds()
{
    static const QSet<QString> kinds{QStringLiteral("session.start"),          QStringLiteral("session.context_changed"),
                                     QStringLiteral("session.model_change"),   QStringLiteral("assistant.turn_start"),
                                     QStringLiteral("assistant.message"),      QStringLiteral("assistant.turn_end"),
                                     QStringLiteral("session.shutdown")};
    return kinds;
}

/// A count truncated toward zero and held between 0 and 10^12.
std::optional<qint64> copilotCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (std::isnan(d))
        return 0;
    return qint64(std::clamp(std::trunc(d), 0.0, 1e12));
}

std::optional<QString> firstText(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const auto value = text(object.value(QLatin1String(key))))
            return value;
    return std::nullopt;
}

} // namespace

void CopilotUsageReader::line(QByteArrayView bytes)
{
    const auto object = UsageJson::object(bytes);
    if (!object)
        return;
    const auto kind = text(object->value(u"type"));
    if (!kind || !copilotKinds().contains(*kind))
        return;
    const QJsonValue dataValue = object->value(u"data");
    if (!dataValue.isObject())
        return;
    const QJsonObject data = dataValue.toObject();
    if (const auto id = text(object->value(u"id")); id && !id->isEmpty()) {
        if (m_seen.contains(*id))
            return;
        m_seen.insert(*id);
    }
    if (data.contains(u"agentId") || object->contains(u"agentId") || data.contains(u"parentToolCallId"))
        return;
    QDateTime time = m_modified;
    if (const auto stamp = text(object->value(u"timestamp")))
        time = ModelUsageTime::iso(*stamp).value_or(m_modified);

    if (*kind == u"session.start") {
        if (const auto session = text(data.value(u"sessionId")))
            m_session = *session;
        const QJsonValue context = data.value(u"context");
        if (context.isObject()) {
            if (const auto folder = firstText(context.toObject(), {"gitRoot", "cwd"}))
                m_folder = *folder;
            m_scan.detail = m_folder;
        }
    } else if (*kind == u"session.context_changed") {
        if (const auto folder = firstText(data, {"gitRoot", "cwd", "repository"}))
            m_folder = *folder;
        m_scan.detail = m_folder;
    } else if (*kind == u"assistant.turn_start") {
        m_final = false;
        m_scan.activityLive = true;
    } else if (*kind == u"assistant.message") {
        m_scan.activityLive = true;
        const QJsonValue tools = data.value(u"toolRequests");
        if (tools.isArray() && !tools.toArray().isEmpty()) {
            m_final = false;
        } else {
            const QString phase = text(data.value(u"phase")).value_or(QString());
            if (phase != u"thinking" && phase != u"commentary")
                m_final = true;
        }
    } else if (*kind == u"assistant.turn_end") {
        if (m_final)
            m_scan.activityLive = false;
    } else if (*kind == u"session.shutdown") {
        const QJsonValue metrics = data.value(u"modelMetrics");
        if (metrics.isObject()) {
            const QJsonObject all = metrics.toObject();
            for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
                if (!it.value().isObject())
                    continue;
                const QJsonObject model = it.value().toObject();
                const QJsonObject details = model.value(u"tokenDetails").toObject();
                const QJsonObject usage = model.value(u"usage").toObject();
                static const std::pair<const char*, const char*> kinds[] = {
                    {"input", "inputTokens"}, {"output", "outputTokens"},
                    {"cache_read", "cacheReadTokens"}, {"cache_write", "cacheWriteTokens"}};
                qint64 total = 0;
                for (const auto& [detailKey, usageKey] : kinds) {
                    const QJsonValue detail = details.value(QLatin1String(detailKey));
                    std::optional<qint64> count;
                    if (detail.isObject())
                        count = copilotCount(detail[u"tokenCount"]);
                    if (!count)
                        count = copilotCount(usage.value(QLatin1String(usageKey)));
                    total += count.value_or(0);
                }
                total += copilotCount(usage.value(u"reasoningTokens")).value_or(0);
                const QString key = m_session + u'|' + it.key();
                const qint64 tallied = m_tally.value(key, 0);
                if (total > tallied) {
                    addTokens(m_scan, it.key(), total - tallied);
                    m_tally.insert(key, total);
                }
            }
        }
        m_scan.activityLive = false;
    }
    if (!m_scan.newest || time >= *m_scan.newest)
        m_scan.newest = time;
}

FileScan CopilotUsage::scan(QByteArrayView data, const QDateTime& modified)
{
    CopilotUsageReader reader(modified);
    eachLine(data, [&](QByteArrayView line) { reader.line(line); });
    return reader.finish();
}
