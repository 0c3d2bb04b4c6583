#pragma once

#include "kit/export.h"

#include "kit/agent_status.h"
#include "kit/token_usage.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One line of a session's log. Every step has its own id, so two steps with
/// the same content are still different steps.
struct AgentStep {
    enum class Kind { prompt, read, edit, run, search, web, test, plan, agent, other, failed, done };

    QUuid id = QUuid::createUuid();
    QDateTime time;
    Kind kind = Kind::other;
    /// One German line.
    QString label;
    /// For shell commands the command and its output; mostly empty.
    QString detail;

    AgentStep() = default;
    AgentStep(QDateTime time_, Kind kind_, QString label_, QString detail_)
        : time(std::move(time_)), kind(kind_), label(std::move(label_)), detail(std::move(detail_)) {}

    /// The symbol name of the step's kind ("doc.text", "checkmark.circle", ...).
    QString symbol() const { return symbolOf(kind); }
    static QString symbolOf(Kind kind);
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);

    QJsonValue toJson() const;
    static std::optional<AgentStep> fromJson(const QJsonValue& json);

    friend bool operator==(const AgentStep& a, const AgentStep& b)
    {
        return a.id == b.id && a.time == b.time && a.kind == b.kind && a.label == b.label && a.detail == b.detail;
    }
    friend bool operator!=(const AgentStep& a, const AgentStep& b) { return !(a == b); }
};

/// One file the agent changed; the path is its identity.
struct FileChange {
    QString path;
    /// Edit or write operations that touched the path, from 1.
    qint64 edits = 1;
    /// Replaced and new text of the latest operation.
    QString oldText;
    QString newText;

    QString id() const { return path; }
    /// The last path component.
    QString fileName() const;

    QJsonValue toJson() const;
    static std::optional<FileChange> fromJson(const QJsonValue& json);

    friend bool operator==(const FileChange& a, const FileChange& b)
    {
        return a.path == b.path && a.edits == b.edits && a.oldText == b.oldText && a.newText == b.newText;
    }
    friend bool operator!=(const FileChange& a, const FileChange& b) { return !(a == b); }
};

/// What the monitor knows of one coding-agent session. Sessions live in
/// memory only.
struct AgentSession {
    using Status = AgentStatus;

    QString id;
    QString cwd;
    /// The last prompt, white space collapsed, at most 120 characters.
    QString prompt;
    Status status = Status::working;
    /// One German line on the current activity.
    QString current;
    /// The newest steps, oldest first.
    QList<AgentStep> steps;
    /// Changed files in the order of their first change.
    QList<FileChange> files;
    QDateTime started;
    QDateTime updated;
    std::optional<QDateTime> turnStart;
    /// Seconds of the last completed turn.
    std::optional<double> lastTurn;
    qint64 turns = 0;
    TokenUsage usage;
    std::optional<QString> transcriptPath;

    AgentSession() = default;
    AgentSession(QString id_, QString cwd_, const QDateTime& now)
        : id(std::move(id_)), cwd(std::move(cwd_)), started(now), updated(now) {}

    /// The last path component of cwd, or "Claude Code" when that is empty.
    QString projectName() const { return projectNameOf(cwd); }
    static QString projectNameOf(const QString& cwd);

    static QString rawValue(Status status);
    static std::optional<Status> statusFromRawValue(const QString& raw);

    QJsonValue toJson() const;
    static std::optional<AgentSession> fromJson(const QJsonValue& json);

    friend bool operator==(const AgentSession& a, const AgentSession& b)
    {
        return a.id == b.id && a.cwd == b.cwd && a.prompt == b.prompt && a.status == b.status
            && a.current == b.current && a.steps == b.steps && a.files == b.files && a.started == b.started
            && a.updated == b.updated && a.turnStart == b.turnStart && a.lastTurn == b.lastTurn
            && a.turns == b.turns && a.usage == b.usage && a.transcriptPath == b.transcriptPath;
    }
    friend bool operator!=(const AgentSession& a, const AgentSession& b) { return !(a == b); }
};

/// Every known session by its id.
using AgentSessions = QHash<QString, AgentSession>;

/// The last component of a slash-separated path ("" for "" and for "/").
QString lastPathComponent(const QString& path);

QUELLIX_EXPORT_END
