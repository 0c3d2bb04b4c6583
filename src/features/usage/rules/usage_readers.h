#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_report.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QSet>

#include <string>
#include <unordered_map>
#include <vector>

QUELLIX_EXPORT_BEGIN

/// Line readers of the agents' JSON-lines logs. Each reader takes one file's
/// lines in order (without the line feed) and gives its FileScan; a line
/// that is not a JSON object is skipped. A reader lives for one file.

/// Calls line for each non-empty piece of data between line feeds.
template <typename F>
void eachLine(QByteArrayView data, F&& line)
{
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        if (end > start)
            line(data.sliced(start, end - start));
        start = end + 1;
    }
}

/// Claude Code transcripts: each assistant message counted once, with the
/// model, usage and time of its last line. Lines are read with JsonLine:
/// only the members the count needs are decoded.
class ClaudeUsageReader final {
public:
    /// Days are those of `zone`.
    explicit ClaudeUsageReader(const QTimeZone& zone = QTimeZone::utc())
        : m_days(zone)
    {
    }
    void line(QByteArrayView bytes);
    FileScan finish();

private:
    struct Message {
        std::string model;
        TokenCounts counts;
        std::optional<qint64> when; // of the first timed line with these figures
        bool named = false;
    };
    FileScan m_scan;
    LocalDays m_days;
    std::unordered_map<std::string, size_t> m_index; // message id → place in m_messages
    std::vector<Message> m_messages;                 // in the order first seen
    std::string m_detail;
    std::optional<qint64> m_newest;
    std::vector<std::string> m_ids;                  // of the named messages, by place
};

/// What the readers of stamped logs share: each line's time is its
/// "timestamp", the file's modification time where it has none or an
/// unreadable one, and tokens count on the days of `zone`.
class StampedLogReader {
public:
    FileScan finish() { return m_scan; }

protected:
    StampedLogReader(const QDateTime& modified, const QTimeZone& zone) : m_modified(modified), m_days(zone) {}
    /// The time of a line.
    QDateTime stamp(const QJsonObject& line) const;
    /// Counts tokens on the day of `time`; without a valid time, on no day.
    void countOnDay(const QDateTime& time, const TokenCounts& counts);

    FileScan m_scan;

private:
    QDateTime m_modified;
    LocalDays m_days;
};

/// Codex rollouts: tokens per model of token_usage_record lines, the newest
/// rate-limit windows of token_count lines.
class CodexUsageReader final : public StampedLogReader {
public:
    explicit CodexUsageReader(const QDateTime& modified, const QTimeZone& zone = QTimeZone::utc())
        : StampedLogReader(modified, zone)
    {
    }
    void line(QByteArrayView bytes);

private:
    QString m_model = QStringLiteral("codex");
};

/// Copilot session events: per-model metrics of shutdown events of the main
/// agent, each session's cumulative totals counted once.
class CopilotUsageReader final : public StampedLogReader {
public:
    explicit CopilotUsageReader(const QDateTime& modified, const QTimeZone& zone = QTimeZone::utc())
        : StampedLogReader(modified, zone)
    {
    }
    void line(QByteArrayView bytes);

private:
    /// False for a line whose id was read before (the id is kept otherwise).
    bool firstSighting(const QJsonObject& line);
    /// Whether the line is a subagent's, not the main agent's.
    static bool fromSubagent(const QJsonObject& line, const QJsonObject& data);
    void takeEvent(const QString& kind, const QJsonObject& data, const QDateTime& time);
    void takeSessionStart(const QJsonObject& data);
    /// A message keeps the turn live; it is the turn's last unless it asks
    /// for tools or only thinks or comments.
    void takeMessage(const QJsonObject& data);
    void takeShutdown(const QJsonObject& data, const QDateTime& time);
    /// Counts what a model's cumulative total `now` adds to the session's
    /// tally on the day of `time`.
    void tally(const QString& model, const TokenCounts& now, const QDateTime& time);

    QSet<QString> m_seen;
    QString m_session;
    QString m_folder;
    bool m_final = false;
    QHash<QString, TokenCounts> m_tally;
};

namespace ClaudeUsage {
FileScan scan(QByteArrayView data);
} // namespace ClaudeUsage

namespace CodexUsage {
FileScan scan(QByteArrayView data, const QDateTime& modified);
/// The primary then the secondary window of a "rate_limits" object.
QList<UsageQuota> quotas(const QJsonObject& rateLimits);
/// "5-Stunden-Fenster", "7-Tage-Fenster" for a window's minutes.
QString windowLabel(qint64 minutes);
} // namespace CodexUsage

namespace CopilotUsage {
FileScan scan(QByteArrayView data, const QDateTime& modified);
} // namespace CopilotUsage

QUELLIX_EXPORT_END
