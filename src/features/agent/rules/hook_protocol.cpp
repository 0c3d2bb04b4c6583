#include "features/agent/rules/hook_protocol.h"

#include "features/agent/rules/coding_agent.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>

namespace {

/// An optional field read the way the agent's JSON is meant: absent or null
/// is "not there", a value of another type spoils the whole record.
struct Optional {
    bool ok = true;

    std::optional<QString> string(const QJsonObject& o, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    }

    static std::optional<JSONValue> value(const QJsonObject& o, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return JSONValue::fromJson(v);
    }
};

std::optional<QJsonObject> parseObject(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray compact(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted at every level and Qt never escapes
    // "/", so this is the agent's expected form as it stands.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void putString(QJsonObject& o, const QString& key, const std::optional<QString>& value)
{
    if (value)
        o.insert(key, *value);
}

void putValue(QJsonObject& o, const QString& key, const std::optional<JSONValue>& value)
{
    if (value)
        o.insert(key, value->toJson());
}

} // namespace

// HookEvent

bool HookEvent::isQuestion() const
{
    return eventName == QLatin1String(CodingAgent::preToolUse) && toolName
        && *toolName == QLatin1String(CodingAgent::askUserQuestion);
}

bool HookEvent::showsQuestion() const
{
    return toolName && *toolName == QLatin1String(CodingAgent::askUserQuestion)
        && (eventName == QLatin1String(CodingAgent::preToolUse)
            || eventName == QLatin1String(CodingAgent::permissionRequest));
}

bool HookEvent::needsAnswer() const
{
    return eventName == QLatin1String(CodingAgent::permissionRequest) || isQuestion();
}

bool HookEvent::offersAlways() const
{
    if (!permissionSuggestions)
        return false;
    const auto list = permissionSuggestions->arrayValue();
    return list && !list->isEmpty();
}

QJsonObject HookEvent::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("session_id"), sessionID);
    o.insert(QStringLiteral("hook_event_name"), eventName);
    putString(o, QStringLiteral("cwd"), cwd);
    putString(o, QStringLiteral("transcript_path"), transcriptPath);
    putString(o, QStringLiteral("tool_name"), toolName);
    putValue(o, QStringLiteral("tool_input"), toolInput);
    putValue(o, QStringLiteral("tool_response"), toolResponse);
    putString(o, QStringLiteral("prompt"), prompt);
    putString(o, QStringLiteral("message"), message);
    putValue(o, QStringLiteral("permission_suggestions"), permissionSuggestions);
    return o;
}

std::optional<HookEvent> HookEvent::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue session = o.value(QStringLiteral("session_id"));
    const QJsonValue name = o.value(QStringLiteral("hook_event_name"));
    if (!session.isString() || !name.isString())
        return std::nullopt;
    HookEvent e;
    e.sessionID = session.toString();
    e.eventName = name.toString();
    Optional read;
    e.cwd = read.string(o, QStringLiteral("cwd"));
    e.transcriptPath = read.string(o, QStringLiteral("transcript_path"));
    e.toolName = read.string(o, QStringLiteral("tool_name"));
    e.toolInput = Optional::value(o, QStringLiteral("tool_input"));
    e.toolResponse = Optional::value(o, QStringLiteral("tool_response"));
    e.prompt = read.string(o, QStringLiteral("prompt"));
    e.message = read.string(o, QStringLiteral("message"));
    e.permissionSuggestions = Optional::value(o, QStringLiteral("permission_suggestions"));
    if (!read.ok)
        return std::nullopt;
    return e;
}

std::optional<HookEvent> HookEvent::decode(const QByteArray& text)
{
    const auto object = parseObject(text);
    if (!object)
        return std::nullopt;
    return fromJson(*object);
}

// HookRequest

QJsonObject HookRequest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("wait"), wait);
    o.insert(QStringLiteral("event"), event.toJson());
    return o;
}

std::optional<HookRequest> HookRequest::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue wait = o.value(QStringLiteral("wait"));
    if (!id.isString() || !wait.isBool())
        return std::nullopt;
    auto event = HookEvent::fromJson(o.value(QStringLiteral("event")));
    if (!event)
        return std::nullopt;
    return HookRequest{id.toString(), wait.toBool(), std::move(*event)};
}

QByteArray HookRequest::encode() const { return compact(toJson()); }

std::optional<HookRequest> HookRequest::decode(const QByteArray& line)
{
    const auto object = parseObject(line);
    if (!object)
        return std::nullopt;
    return fromJson(*object);
}

// HookReply

QString HookReply::actionName(Action action)
{
    switch (action) {
    case Action::none:
        return QStringLiteral("none");
    case Action::allow:
        return QStringLiteral("allow");
    case Action::always:
        return QStringLiteral("always");
    case Action::deny:
        return QStringLiteral("deny");
    case Action::answer:
        return QStringLiteral("answer");
    }
    return QStringLiteral("none");
}

std::optional<HookReply::Action> HookReply::actionFromName(const QString& name)
{
    for (Action a : {Action::none, Action::allow, Action::always, Action::deny, Action::answer}) {
        if (name == actionName(a))
            return a;
    }
    return std::nullopt;
}

QJsonObject HookReply::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("action"), actionName(action));
    if (answers) {
        QJsonObject a;
        for (auto it = answers->constBegin(); it != answers->constEnd(); ++it)
            a.insert(it.key(), it.value());
        o.insert(QStringLiteral("answers"), a);
    }
    putString(o, QStringLiteral("context"), context);
    return o;
}

std::optional<HookReply> HookReply::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue actionValue = o.value(QStringLiteral("action"));
    if (!actionValue.isString())
        return std::nullopt;
    const auto action = actionFromName(actionValue.toString());
    if (!action)
        return std::nullopt;
    HookReply reply;
    reply.action = *action;

    const QJsonValue answers = o.value(QStringLiteral("answers"));
    if (!answers.isUndefined() && !answers.isNull()) {
        if (!answers.isObject())
            return std::nullopt;
        QMap<QString, QString> map;
        const QJsonObject a = answers.toObject();
        for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
            map.insert(it.key(), it.value().toString());
        }
        reply.answers = map;
    }
    Optional read;
    reply.context = read.string(o, QStringLiteral("context"));
    if (!read.ok)
        return std::nullopt;
    return reply;
}

QByteArray HookReply::encode() const { return compact(toJson()); }

std::optional<HookReply> HookReply::decode(const QByteArray& line)
{
    const auto object = parseObject(line);
    if (!object)
        return std::nullopt;
    return fromJson(*object);
}

// AgentQuestion

QList<AgentQuestion> AgentQuestion::parse(const std::optional<JSONValue>& toolInput)
{
    QList<AgentQuestion> out;
    if (!toolInput)
        return out;
    const auto questions = (*toolInput)[QStringLiteral("questions")];
    const auto list = questions ? questions->arrayValue() : std::nullopt;
    if (!list)
        return out;
    for (const JSONValue& element : *list) {
        const auto object = element.objectValue();
        if (!object || object->isEmpty())
            continue;
        const auto text = element[QStringLiteral("question")];
        if (!text || !text->stringValue())
            continue;
        AgentQuestion q;
        q.question = *text->stringValue();
        if (const auto header = element[QStringLiteral("header")])
            q.header = header->stringValue().value_or(QString());
        if (const auto multi = element[QStringLiteral("multiSelect")])
            q.multiSelect = multi->boolValue().value_or(false);
        const auto options = element[QStringLiteral("options")];
        const auto items = options ? options->arrayValue() : std::nullopt;
        if (items) {
            for (const JSONValue& item : *items) {
                if (const auto plain = item.stringValue()) {
                    q.options.append(*plain);
                    continue;
                }
                const auto label = item[QStringLiteral("label")];
                if (!label || !label->stringValue())
                    continue;
                q.options.append(*label->stringValue());
                const auto description = item[QStringLiteral("description")];
                const auto descriptionText = description ? description->stringValue() : std::nullopt;
                if (descriptionText && !descriptionText->isEmpty())
                    q.descriptions.insert(*label->stringValue(), *descriptionText);
            }
        }
        out.append(q);
    }
    return out;
}

QString AgentQuestion::answer(const QSet<QString>& chosen) const
{
    QStringList picked;
    for (const QString& option : options) {
        if (chosen.contains(option))
            picked.append(option);
    }
    return picked.join(QStringLiteral(", "));
}

// HookOutput

namespace HookOutput {

namespace {

/// The tool input with its "answers" replaced by the reply's answers (an
/// empty object without any); every other key stays as it is.
QJsonObject answeredInput(const HookEvent& event, const HookReply& reply)
{
    QJsonObject input;
    if (event.toolInput && event.toolInput->kind() == JSONValue::Kind::Object)
        input = event.toolInput->toJson().toObject();
    QJsonObject answers;
    if (reply.answers) {
        for (auto it = reply.answers->constBegin(); it != reply.answers->constEnd(); ++it)
            answers.insert(it.key(), it.value());
    }
    input.insert(QStringLiteral("answers"), answers);
    return input;
}

} // namespace

std::optional<QByteArray> json(const HookEvent& event, const HookReply& reply)
{
    using Action = HookReply::Action;
    const bool permission = event.eventName == QLatin1String(CodingAgent::permissionRequest);
    QJsonObject specific;

    if (reply.action == Action::answer && permission && event.showsQuestion()) {
        specific.insert(QStringLiteral("hookEventName"), QLatin1String(CodingAgent::permissionRequest));
        specific.insert(QStringLiteral("decision"),
                        QJsonObject{{QStringLiteral("behavior"), QStringLiteral("allow")},
                                    {QStringLiteral("updatedInput"), answeredInput(event, reply)}});
    } else if ((reply.action == Action::allow || reply.action == Action::always) && permission) {
        QJsonObject decision{{QStringLiteral("behavior"), QStringLiteral("allow")}};
        if (reply.action == Action::always && event.offersAlways())
            decision.insert(QStringLiteral("updatedPermissions"), event.permissionSuggestions->toJson());
        specific.insert(QStringLiteral("hookEventName"), QLatin1String(CodingAgent::permissionRequest));
        specific.insert(QStringLiteral("decision"), decision);
    } else if (reply.action == Action::deny && permission) {
        specific.insert(QStringLiteral("hookEventName"), QLatin1String(CodingAgent::permissionRequest));
        specific.insert(QStringLiteral("decision"),
                        QJsonObject{{QStringLiteral("behavior"), QStringLiteral("deny")},
                                    {QStringLiteral("message"), QString::fromUtf8(denyMessage)}});
    } else if (reply.action == Action::answer && event.isQuestion()) {
        specific.insert(QStringLiteral("hookEventName"), QLatin1String(CodingAgent::preToolUse));
        specific.insert(QStringLiteral("permissionDecision"), QStringLiteral("allow"));
        specific.insert(QStringLiteral("updatedInput"), answeredInput(event, reply));
    } else if (event.eventName == QLatin1String(CodingAgent::userPromptSubmit) && reply.context
               && !reply.context->isEmpty()) {
        specific.insert(QStringLiteral("hookEventName"), QLatin1String(CodingAgent::userPromptSubmit));
        specific.insert(QStringLiteral("additionalContext"), *reply.context);
    } else {
        return std::nullopt;
    }
    return compact(QJsonObject{{QStringLiteral("hookSpecificOutput"), specific}});
}

} // namespace HookOutput
