#include "features/agent/rules/agent_history.h"

#include "kit/json_codec.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// Read by hand: the shared QStringList codec must not be used (QStringList
// is QList<QString>, so it would decode through itself).
std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

} // namespace

AgentHistoryEntry::AgentHistoryEntry(const AgentSession& session, const QDateTime& date_)
    : sessionID(session.id),
      project(session.projectName()),
      prompt(session.prompt),
      date(date_),
      duration(session.lastTurn.value_or(0.0)),
      tokens(session.usage.total())
{
    for (const FileChange& change : session.files)
        files.append(change.fileName());
}

QJsonValue AgentHistoryEntry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("sessionID"), sessionID},
        {QStringLiteral("project"), project},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("date"), JsonDate::encode(date)},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("files"), QJsonArray::fromStringList(files)},
        {QStringLiteral("tokens"), tokens},
    };
}

std::optional<AgentHistoryEntry> AgentHistoryEntry::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto idText = JsonField::required<QString>(o, QStringLiteral("id"));
    auto sessionID = JsonField::required<QString>(o, QStringLiteral("sessionID"));
    auto project = JsonField::required<QString>(o, QStringLiteral("project"));
    auto prompt = JsonField::required<QString>(o, QStringLiteral("prompt"));
    auto date = JsonField::required<QDateTime>(o, QStringLiteral("date"));
    auto duration = JsonField::required<double>(o, QStringLiteral("duration"));
    auto files = stringList(o.value(QStringLiteral("files")));
    auto tokens = JsonField::required<qint64>(o, QStringLiteral("tokens"));
    if (!idText || !sessionID || !project || !prompt || !date || !duration || !files || !tokens)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*idText);
    if (id.isNull())
        return std::nullopt;
    AgentHistoryEntry e;
    e.id = id;
    e.sessionID = *sessionID;
    e.project = *project;
    e.prompt = *prompt;
    e.date = *date;
    e.duration = *duration;
    e.files = *files;
    e.tokens = *tokens;
    return e;
}

namespace AgentHistory {

QList<AgentHistoryEntry> adding(const AgentHistoryEntry& entry, const QList<AgentHistoryEntry>& list)
{
    QList<AgentHistoryEntry> out;
    out.reserve(std::min<qsizetype>(list.size() + 1, limit));
    out.append(entry);
    for (const AgentHistoryEntry& e : list) {
        if (out.size() >= limit)
            break;
        out.append(e);
    }
    return out;
}

bool isLong(std::optional<double> seconds) { return seconds && *seconds >= 120.0; }

QString durationText(double seconds)
{
    // std::llround rounds halves away from zero.
    const qint64 s = std::isfinite(seconds) ? std::llround(seconds) : 0;
    if (s < 60)
        return QString::number(s) + QStringLiteral(" Sek.");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(" Min. ") + QString::number(s % 60) + QStringLiteral(" Sek.");
    return QString::number(s / 3600) + QStringLiteral(" Std. ") + QString::number((s % 3600) / 60)
        + QStringLiteral(" Min.");
}

} // namespace AgentHistory
