#pragma once

#include "kit/export.h"

#include "features/agent/rules/agent_model.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One finished answer of the coding agent, as kept in "agent-history.json".
struct AgentHistoryEntry {
    QUuid id = QUuid::createUuid();
    QString sessionID;
    QString project;
    /// The session's last prompt (already collapsed and cut).
    QString prompt;
    QDateTime date;
    /// Seconds of the finished turn; 0 when none was measured.
    double duration = 0;
    /// File names (last path components) of the changed files, in order.
    QStringList files;
    /// The session's token total at that moment.
    qint64 tokens = 0;

    AgentHistoryEntry() = default;
    AgentHistoryEntry(const AgentSession& session, const QDateTime& date);

    /// Exactly the eight keys; reading requires all of them and ignores others.
    QJsonValue toJson() const;
    static std::optional<AgentHistoryEntry> fromJson(const QJsonValue& json);

    friend bool operator==(const AgentHistoryEntry& a, const AgentHistoryEntry& b)
    {
        return a.id == b.id && a.sessionID == b.sessionID && a.project == b.project && a.prompt == b.prompt
            && a.date == b.date && a.duration == b.duration && a.files == b.files && a.tokens == b.tokens;
    }
    friend bool operator!=(const AgentHistoryEntry& a, const AgentHistoryEntry& b) { return !(a == b); }
};

/// The rules of the history list. Pure; any thread.
namespace AgentHistory {

/// The most entries the list holds.
inline constexpr int limit = 200;

/// The entry first, then the list, cut to `limit` (the oldest fall off).
QList<AgentHistoryEntry> adding(const AgentHistoryEntry& entry, const QList<AgentHistoryEntry>& list);

/// True for a duration of at least 120 s.
bool isLong(std::optional<double> seconds);

/// "45 Sek.", "2 Min. 5 Sek.", "1 Std. 2 Min." of the rounded seconds.
QString durationText(double seconds);

} // namespace AgentHistory

QUELLIX_EXPORT_END
