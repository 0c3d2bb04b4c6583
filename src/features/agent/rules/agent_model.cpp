#include "features/agent/rules/agent_model.h"

#include "kit/json_codec.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace {

struct KindInfo {
    AgentStep::Kind kind;
    const char* raw;
    const char* symbol;
};

constexpr std::array<KindInfo, 12> kKinds{{
    {AgentStep::Kind::prompt, "prompt", "text.bubble"},
    {AgentStep::Kind::read, "read", "doc.text"},
    {AgentStep::Kind::edit, "edit", "pencil"},
    {AgentStep::Kind::run, "run", "terminal"},
    {AgentStep::Kind::search, "search", "magnifyingglass"},
    {AgentStep::Kind::web, "web", "globe"},
    {AgentStep::Kind::test, "test", "checkmark.seal"},
    {AgentStep::Kind::plan, "plan", "list.bullet"},
    {AgentStep::Kind::agent, "agent", "person.2"},
    {AgentStep::Kind::other, "other", "circle.dotted"},
    {AgentStep::Kind::failed, "failed", "exclamationmark.triangle"},
    {AgentStep::Kind::done, "done", "checkmark.circle"},
}};

std::optional<QUuid> uuidFrom(const QJsonValue& v)
{
    if (!v.isString())
        return std::nullopt;
    const QUuid id = QUuid::fromString(v.toString());
    if (id.isNull() && v.toString() != QUuid().toString(QUuid::WithoutBraces))
        return std::nullopt;
    return id;
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return {};
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

// --- AgentStep

QString AgentStep::symbolOf(Kind kind)
{
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.symbol);
    return {};
}

QString AgentStep::rawValue(Kind kind)
{
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.raw);
    return {};
}

std::optional<AgentStep::Kind> AgentStep::kindFromRawValue(const QString& raw)
{
    for (const auto& k : kKinds)
        if (raw == QLatin1String(k.raw))
            return k.kind;
    return std::nullopt;
}

QJsonValue AgentStep::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("time"), JsonDate::encode(time)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("label"), label},
        {QStringLiteral("detail"), detail},
    };
}

std::optional<AgentStep> AgentStep::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto id = uuidFrom(o.value(QStringLiteral("id")));
    auto time = JsonField::required<QDateTime>(o, QStringLiteral("time"));
    auto kindText = JsonField::required<QString>(o, QStringLiteral("kind"));
    auto label = JsonField::required<QString>(o, QStringLiteral("label"));
    auto detail = JsonField::required<QString>(o, QStringLiteral("detail"));
    if (!id || !time || !kindText || !label || !detail)
        return std::nullopt;
    auto kind = kindFromRawValue(*kindText);
    if (!kind)
        return std::nullopt;
    AgentStep step(*time, *kind, *label, *detail);
    step.id = *id;
    return step;
}

// --- FileChange

QString FileChange::fileName() const { return lastPathComponent(path); }

QJsonValue FileChange::toJson() const
{
    return QJsonObject{
        {QStringLiteral("path"), path},
        {QStringLiteral("edits"), edits},
        {QStringLiteral("oldText"), oldText},
        {QStringLiteral("newText"), newText},
    };
}

std::optional<FileChange> FileChange::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto path = JsonField::required<QString>(o, QStringLiteral("path"));
    auto edits = JsonField::required<qint64>(o, QStringLiteral("edits"));
    auto oldText = JsonField::required<QString>(o, QStringLiteral("oldText"));
    auto newText = JsonField::required<QString>(o, QStringLiteral("newText"));
    if (!path || !edits || !oldText || !newText)
        return std::nullopt;
    return FileChange{*path, *edits, *oldText, *newText};
}

// --- AgentSession

QString AgentSession::projectNameOf(const QString& cwd)
{
    const QString name = lastPathComponent(cwd);
    return name.isEmpty() ? QStringLiteral("Claude Code") : name;
}

QString AgentSession::rawValue(Status status)
{
    return AgentStatuses::rawValue(status);
}

std::optional<AgentSession::Status> AgentSession::statusFromRawValue(const QString& raw)
{
    return AgentStatuses::fromRawValue(raw);
}

QJsonValue AgentSession::toJson() const
{
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("cwd"), cwd},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("status"), rawValue(status)},
        {QStringLiteral("current"), current},
        {QStringLiteral("steps"), JsonCodec<QList<AgentStep>>::encode(steps)},
        {QStringLiteral("files"), JsonCodec<QList<FileChange>>::encode(files)},
        {QStringLiteral("started"), JsonDate::encode(started)},
        {QStringLiteral("updated"), JsonDate::encode(updated)},
        {QStringLiteral("turns"), turns},
        {QStringLiteral("usage"), usage.toJson()},
    };
    if (turnStart)
        o.insert(QStringLiteral("turnStart"), JsonDate::encode(*turnStart));
    if (lastTurn)
        o.insert(QStringLiteral("lastTurn"), *lastTurn);
    if (transcriptPath)
        o.insert(QStringLiteral("transcriptPath"), *transcriptPath);
    return o;
}

std::optional<AgentSession> AgentSession::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto id = JsonField::required<QString>(o, QStringLiteral("id"));
    auto cwd = JsonField::required<QString>(o, QStringLiteral("cwd"));
    auto prompt = JsonField::required<QString>(o, QStringLiteral("prompt"));
    auto statusText = JsonField::required<QString>(o, QStringLiteral("status"));
    auto current = JsonField::required<QString>(o, QStringLiteral("current"));
    auto steps = JsonField::required<QList<AgentStep>>(o, QStringLiteral("steps"));
    auto files = JsonField::required<QList<FileChange>>(o, QStringLiteral("files"));
    auto started = JsonField::required<QDateTime>(o, QStringLiteral("started"));
    auto updated = JsonField::required<QDateTime>(o, QStringLiteral("updated"));
    auto turns = JsonField::required<qint64>(o, QStringLiteral("turns"));
    auto usage = JsonField::required<TokenUsage>(o, QStringLiteral("usage"));
    if (!id || !cwd || !prompt || !statusText || !current || !steps || !files || !started || !updated || !turns
        || !usage)
        return std::nullopt;
    auto status = statusFromRawValue(*statusText);
    if (!status)
        return std::nullopt;
    AgentSession s(*id, *cwd, *started);
    s.prompt = *prompt;
    s.status = *status;
    s.current = *current;
    s.steps = *steps;
    s.files = *files;
    s.updated = *updated;
    s.turns = *turns;
    s.usage = *usage;
    const QJsonValue turnStart = o.value(QStringLiteral("turnStart"));
    if (!turnStart.isUndefined() && !turnStart.isNull()) {
        auto d = JsonDate::decode(turnStart);
        if (!d)
            return std::nullopt;
        s.turnStart = *d;
    }
    const QJsonValue lastTurn = o.value(QStringLiteral("lastTurn"));
    if (!lastTurn.isUndefined() && !lastTurn.isNull()) {
        if (!lastTurn.isDouble())
            return std::nullopt;
        s.lastTurn = lastTurn.toDouble();
    }
    const QJsonValue transcript = o.value(QStringLiteral("transcriptPath"));
    if (!transcript.isUndefined() && !transcript.isNull()) {
        if (!transcript.isString())
            return std::nullopt;
        s.transcriptPath = transcript.toString();
    }
    return s;
}
