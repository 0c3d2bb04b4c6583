#include "features/usage/rules/usage_readers.h"

#include "features/usage/rules/json_line.h"
#include "features/usage/rules/usage_json.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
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

namespace {

/// The UTF-8 JsonLine decodes as the QString Qt's reader would have made: a
/// lone surrogate half of a \u escape (kept by JsonLine as its own three
/// bytes) stays that half.
QString qtString(const std::string& utf8)
{
    if (utf8.find("\xed") == std::string::npos)
        return QString::fromStdString(utf8);
    QString out;
    size_t from = 0;
    for (size_t at = utf8.find("\xed"); at != std::string::npos; at = utf8.find("\xed", at + 1)) {
        if (at + 2 >= utf8.size() || static_cast<unsigned char>(utf8[at + 1]) < 0xA0)
            continue;
        out += QString::fromUtf8(utf8.data() + from, qsizetype(at - from));
        const unsigned unit = 0xD000 | ((unsigned(static_cast<unsigned char>(utf8[at + 1])) & 0x3F) << 6)
            | (unsigned(static_cast<unsigned char>(utf8[at + 2])) & 0x3F);
        out += QChar(char16_t(unit));
        from = at + 3;
        at += 2;
    }
    out += QString::fromUtf8(utf8.data() + from, qsizetype(utf8.size() - from));
    return out;
}

/// What one transcript line says, as far as the count cares.
struct ClaudeLine {
    std::optional<std::string> cwd;
    std::optional<std::string> timestamp;
    std::optional<std::string> type;
    bool messageObject = false;
    std::optional<std::string> id;
    std::optional<std::string> model;
    bool usageObject = false;
    std::optional<std::int64_t> tokens[4]; // input, output, cache read, cache creation
};

bool readUsage(JsonLine& json, ClaudeLine& out)
{
    out.usageObject = false;
    for (auto& t : out.tokens)
        t.reset();
    if (!json.atObject())
        return json.skip();
    out.usageObject = true;
    return json.object([&](std::string_view key, JsonLine& value) {
        if (key == "input_tokens")
            return value.integer(out.tokens[0]);
        if (key == "output_tokens")
            return value.integer(out.tokens[1]);
        if (key == "cache_read_input_tokens")
            return value.integer(out.tokens[2]);
        if (key == "cache_creation_input_tokens")
            return value.integer(out.tokens[3]);
        return value.skip();
    });
}

bool readMessage(JsonLine& json, ClaudeLine& out)
{
    // A later "message" member replaces an earlier one whole, as in Qt's
    // reading of a repeated key.
    out.messageObject = false;
    out.id.reset();
    out.model.reset();
    out.usageObject = false;
    if (!json.atObject())
        return json.skip();
    out.messageObject = true;
    return json.object([&](std::string_view key, JsonLine& value) {
        if (key == "id")
            return value.text(out.id);
        if (key == "model")
            return value.text(out.model);
        if (key == "usage")
            return readUsage(value, out);
        return value.skip();
    });
}

} // namespace

void ClaudeUsageReader::line(QByteArrayView bytes)
{
    ClaudeLine facts;
    JsonLine json(std::string_view(bytes.data(), size_t(bytes.size())));
    if (!json.atObject())
        return;
    const bool read = json.object([&](std::string_view key, JsonLine& value) {
        if (key == "cwd")
            return value.text(facts.cwd);
        if (key == "timestamp")
            return value.text(facts.timestamp);
        if (key == "type")
            return value.text(facts.type);
        if (key == "message")
            return readMessage(value, facts);
        return value.skip();
    });
    if (!read || !json.finished())
        return;
    if (facts.cwd && !facts.cwd->empty())
        m_detail = std::move(*facts.cwd);
    std::optional<qint64> when;
    if (facts.timestamp)
        when = ModelUsageTime::isoMSecs(*facts.timestamp);
    if (when && (!m_newest || *when > *m_newest))
        m_newest = when;
    if (!facts.type || *facts.type != "assistant" || !facts.messageObject || !facts.usageObject)
        return;
    Message message{facts.model ? std::move(*facts.model) : std::string("claude"),
                    {facts.tokens[0].value_or(0), facts.tokens[1].value_or(0), facts.tokens[2].value_or(0),
                     facts.tokens[3].value_or(0)},
                    when, bool(facts.id)};
    if (!facts.id) {
        m_messages.push_back(std::move(message));
        m_ids.emplace_back();
        return;
    }
    const auto [at, fresh] = m_index.try_emplace(*facts.id, m_messages.size());
    if (fresh) {
        m_messages.push_back(std::move(message));
        m_ids.push_back(std::move(*facts.id));
    } else {
        // The last line's figures count, on the day of the first line that
        // already carried them: the lines of a streamed message repeat its
        // figures as they grow, and a message whose final figures were written
        // before midnight belongs to that day even if later lines repeat them
        // after it.
        Message& kept = m_messages[at->second];
        if (kept.when && (!message.when || message.counts == kept.counts))
            message.when = kept.when;
        kept = std::move(message);
    }
}

FileScan ClaudeUsageReader::finish()
{
    if (!m_detail.empty())
        m_scan.detail = qtString(m_detail);
    if (m_newest)
        m_scan.newest = QDateTime::fromMSecsSinceEpoch(*m_newest, Qt::UTC);
    std::unordered_map<std::string_view, QString> models; // one QString per model name
    std::unordered_map<std::string_view, qint32> modelPlaces; // in m_scan.messageModels
    for (size_t i = 0; i < m_messages.size(); ++i) {
        const Message& message = m_messages[i];
        auto name = models.find(message.model);
        if (name == models.end())
            name = models.emplace(message.model, qtString(message.model)).first;
        const QString& model = name->second;
        const qint64 tokens = message.counts.total();
        addTokens(m_scan, model, tokens);
        const QDate day = message.when ? m_days.of(*message.when) : QDate();
        m_scan.days[day] += message.counts;
        // Named messages can reappear in a copied session's file.
        if (!message.named)
            continue;
        const QString id = qtString(m_ids[i]);
        auto place = modelPlaces.find(message.model);
        if (place == modelPlaces.end()) {
            place = modelPlaces.emplace(message.model, qint32(m_scan.messageModels.size())).first;
            m_scan.messageModels.append(model);
        }
        m_scan.messages.append({FileScan::messageId(id), FileScan::messageCheck(id), message.counts, day, place->second});
    }
    std::sort(m_scan.messages.begin(), m_scan.messages.end(),
              [](const FileScan::Message& a, const FileScan::Message& b) {
                  return a.id < b.id || (a.id == b.id && a.check < b.check);
              });
    return m_scan;
}

FileScan ClaudeUsage::scan(QByteArrayView data)
{
    ClaudeUsageReader reader;
    eachLine(data, [&](QByteArrayView line) { reader.line(line); });
    return reader.finish();
}

QDateTime StampedLogReader::stamp(const QJsonObject& line) const
{
    if (const auto stamp = text(line.value(u"timestamp")))
        return ModelUsageTime::iso(*stamp).value_or(m_modified);
    return m_modified;
}

void StampedLogReader::countOnDay(const QDateTime& time, const TokenCounts& counts)
{
    m_scan.days[time.isValid() ? m_days.of(time.toMSecsSinceEpoch()) : QDate()] += counts;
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
    const QDateTime time = stamp(*object);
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
        // The record's total is the count; its parts say how it splits.
        TokenCounts kinds;
        kinds.cacheRead = integer(usage[u"cached_input_tokens"]).value_or(0);
        kinds.output = integer(usage[u"output_tokens"]).value_or(0);
        kinds.input = saturatingAdd(*count, -saturatingAdd(kinds.cacheRead, kinds.output));
        countOnDay(time, kinds);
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

/// The tokens of one model's shutdown metrics: each kind from its token
/// details, else from its usage; reasoning counts as output.
TokenCounts copilotModelCounts(const QJsonObject& model)
{
    const QJsonObject details = model.value(u"tokenDetails").toObject();
    const QJsonObject usage = model.value(u"usage").toObject();
    static const std::pair<const char*, const char*> kinds[] = {
        {"input", "inputTokens"}, {"output", "outputTokens"},
        {"cache_read", "cacheReadTokens"}, {"cache_write", "cacheWriteTokens"}};
    qint64 counts[4] = {};
    for (size_t k = 0; k < std::size(kinds); ++k) {
        const QJsonValue detail = details.value(QLatin1String(kinds[k].first));
        std::optional<qint64> count;
        if (detail.isObject())
            count = copilotCount(detail[u"tokenCount"]);
        if (!count)
            count = copilotCount(usage.value(QLatin1String(kinds[k].second)));
        counts[k] = count.value_or(0);
    }
    return TokenCounts{counts[0], counts[1] + copilotCount(usage.value(u"reasoningTokens")).value_or(0), counts[2],
                       counts[3]};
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
    if (!firstSighting(*object) || fromSubagent(*object, data))
        return;
    const QDateTime time = stamp(*object);
    takeEvent(*kind, data, time);
    if (!m_scan.newest || time >= *m_scan.newest)
        m_scan.newest = time;
}

bool CopilotUsageReader::firstSighting(const QJsonObject& line)
{
    if (const auto id = text(line.value(u"id")); id && !id->isEmpty()) {
        if (m_seen.contains(*id))
            return false;
        m_seen.insert(*id);
    }
    return true;
}

bool CopilotUsageReader::fromSubagent(const QJsonObject& line, const QJsonObject& data)
{
    return data.contains(u"agentId") || line.contains(u"agentId") || data.contains(u"parentToolCallId");
}

void CopilotUsageReader::takeEvent(const QString& kind, const QJsonObject& data, const QDateTime& time)
{
    if (kind == u"session.start") {
        takeSessionStart(data);
    } else if (kind == u"session.context_changed") {
        if (const auto folder = firstText(data, {"gitRoot", "cwd", "repository"}))
            m_folder = *folder;
        m_scan.detail = m_folder;
    } else if (kind == u"assistant.turn_start") {
        m_final = false;
        m_scan.activityLive = true;
    } else if (kind == u"assistant.message") {
        takeMessage(data);
    } else if (kind == u"assistant.turn_end") {
        if (m_final)
            m_scan.activityLive = false;
    } else if (kind == u"session.shutdown") {
        takeShutdown(data, time);
    }
}

void CopilotUsageReader::takeSessionStart(const QJsonObject& data)
{
    if (const auto session = text(data.value(u"sessionId")))
        m_session = *session;
    const QJsonValue context = data.value(u"context");
    if (context.isObject()) {
        if (const auto folder = firstText(context.toObject(), {"gitRoot", "cwd"}))
            m_folder = *folder;
        m_scan.detail = m_folder;
    }
}

void CopilotUsageReader::takeMessage(const QJsonObject& data)
{
    m_scan.activityLive = true;
    const QJsonValue tools = data.value(u"toolRequests");
    if (tools.isArray() && !tools.toArray().isEmpty()) {
        m_final = false;
    } else {
        const QString phase = text(data.value(u"phase")).value_or(QString());
        if (phase != u"thinking" && phase != u"commentary")
            m_final = true;
    }
}

void CopilotUsageReader::takeShutdown(const QJsonObject& data, const QDateTime& time)
{
    const QJsonValue metrics = data.value(u"modelMetrics");
    if (metrics.isObject()) {
        const QJsonObject all = metrics.toObject();
        for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
            if (it.value().isObject())
                tally(it.key(), copilotModelCounts(it.value().toObject()), time);
        }
    }
    m_scan.activityLive = false;
}

void CopilotUsageReader::tally(const QString& model, const TokenCounts& now, const QDateTime& time)
{
    const qint64 total = now.total();
    const QString key = m_session + u'|' + model;
    const TokenCounts tallied = m_tally.value(key);
    if (total > tallied.total()) {
        addTokens(m_scan, model, total - tallied.total());
        TokenCounts added = now;
        added -= tallied;
        countOnDay(time, added);
        m_tally.insert(key, now);
    }
}

FileScan CopilotUsage::scan(QByteArrayView data, const QDateTime& modified)
{
    CopilotUsageReader reader(modified);
    eachLine(data, [&](QByteArrayView line) { reader.line(line); });
    return reader.finish();
}
