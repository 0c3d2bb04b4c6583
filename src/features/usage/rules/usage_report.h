#pragma once

#include "kit/export.h"

#include "features/usage/rules/ai_provider.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>

QUELLIX_EXPORT_BEGIN

/// Tokens of one model of one provider within the report window.
struct ModelUsage {
    AIProvider provider = AIProvider::claude;
    QString model;
    qint64 tokens = 0;
    QDateTime lastActive;

    /// provider/model, e.g. "codex/gpt-5".
    QString id() const { return AIProviders::rawValue(provider) + u'/' + model; }
    friend bool operator==(const ModelUsage&, const ModelUsage&) = default;
};

/// The latest activity of one provider.
struct ProviderActivity {
    AIProvider provider = AIProvider::claude;
    QString detail;
    QDateTime when;
    bool live = false;
    friend bool operator==(const ProviderActivity&, const ProviderActivity&) = default;
};

/// One rate-limit window of a provider.
struct UsageQuota {
    AIProvider provider = AIProvider::codex;
    QString window;
    double usedPercent = 0;
    std::optional<QDateTime> resets;
    std::optional<QString> account;

    /// provider/[account/]window.
    QString id() const;
    friend bool operator==(const UsageQuota&, const UsageQuota&) = default;
};

/// Tokens by kind. What a log does not split up counts as input.
struct TokenCounts {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheCreation = 0;

    /// The four added up (saturating).
    qint64 total() const;
    /// Kind by kind, saturating.
    TokenCounts& operator+=(const TokenCounts& other);
    TokenCounts& operator-=(const TokenCounts& other);
    friend bool operator==(const TokenCounts&, const TokenCounts&) = default;
};

/// One calendar day of one provider in the report window (the day in the
/// time zone the scan was given).
struct UsageDay {
    AIProvider provider = AIProvider::claude;
    QDate day;
    TokenCounts tokens;
    friend bool operator==(const UsageDay&, const UsageDay&) = default;
};

/// The finished statistics; the order of each list is its builder's.
struct UsageReport {
    QList<ModelUsage> models;
    QList<ProviderActivity> activity;
    QList<UsageQuota> quotas;
    /// Per provider and day, oldest day first; messages without a time of
    /// their own are in the models' totals but on no day.
    QList<UsageDay> days;

    /// Sum of the models' tokens (saturating).
    qint64 total() const;
    /// The model's tokens as a fraction of total(); 0 without a positive total.
    double share(const ModelUsage& model) const;
    friend bool operator==(const UsageReport&, const UsageReport&) = default;
};

/// Tokens per model name, in the order the names were first given. A log
/// names one model or a few: a flat list.
class ModelTokens final {
public:
    struct Entry {
        QString model;
        qint64 tokens = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    ModelTokens() = default;
    ModelTokens(std::initializer_list<Entry> entries);
    /// The model's tokens; `fallback` for a model not listed.
    qint64 value(const QString& model, qint64 fallback = 0) const;
    bool contains(const QString& model) const;
    /// The model's tokens, listed with none first when it was not.
    qint64& operator[](const QString& model);
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }
    void squeeze() { m_entries.squeeze(); }
    /// The same models with the same tokens, in any order.
    friend bool operator==(const ModelTokens& a, const ModelTokens& b) { return a.sameAs(b); }

private:
    bool sameAs(const ModelTokens& other) const;

    QList<Entry> m_entries;
};

/// What one log file contributed.
struct FileScan {
    /// Tokens per model name exactly as written in the log.
    ModelTokens models;
    std::optional<QDateTime> newest;
    QString detail;
    QList<UsageQuota> quotas;
    std::optional<bool> activityLive;
    QDateTime quotaStamp = distantPast();
    /// The tokens by day; an invalid date holds those without a time.
    QMap<QDate, TokenCounts> days;

    /// Messages with an identity. A resumed or forked session repeats
    /// earlier messages in a new file; the merge counts each identity once
    /// across files. An identity is held as a 64-bit hash of its text (what
    /// files are compared by) and a 32-bit check of another hash: two
    /// messages are the same only when both agree, so that two ids whose
    /// 64-bit hashes collide stay two messages.
    struct Message {
        quint64 id = 0;
        quint32 check = 0;
        TokenCounts counts;
        /// Its day in `days` (invalid without a time).
        QDate day;
        /// Its model, a place in messageModels.
        qint32 model = 0;
        friend bool operator==(const Message&, const Message&) = default;
    };
    /// The messages with an identity, by id.
    QList<Message> messages;
    /// The names the messages' models refer to.
    QStringList messageModels;

    /// The hash an identity is compared by.
    static quint64 messageId(QStringView id);
    /// The check that tells two identities of the same hash apart.
    static quint32 messageCheck(QStringView id);
    /// The message of that identity.
    std::optional<Message> message(QStringView id) const;

    static QDateTime distantPast();
    friend bool operator==(const FileScan&, const FileScan&) = default;
};

namespace ModelUsageTime {
/// An ISO 8601 timestamp with a time of day and a zone (Z or an offset),
/// with or without fractional seconds; nothing for any other form.
std::optional<QDateTime> iso(QStringView text);
/// The same as milliseconds since 1970, from UTF-8, without building a
/// date: the readers call it for every line.
std::optional<qint64> isoMSecs(std::string_view text);
} // namespace ModelUsageTime

/// The calendar day of an instant in one time zone, for the per-day totals.
/// Remembers the days of the quarter hours it was asked about (every time
/// zone in use changes its offset on a quarter hour), so that a log's
/// thousands of lines cost a handful of zone look-ups. One per reader;
/// not shared between threads.
class LocalDays final {
public:
    explicit LocalDays(QTimeZone zone = QTimeZone::utc());
    QDate of(qint64 msecsSinceEpoch);

private:
    QTimeZone m_zone;
    bool m_utc = true;
    qint64 m_lastQuarter = std::numeric_limits<qint64>::min();
    QDate m_lastDay;
    QHash<qint64, QDate> m_quarters;
};

/// The model name without a trailing eight-digit release date part.
QString shortName(const QString& model);

/// a + b, held at the ends of the 64-bit range instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b);

QUELLIX_EXPORT_END
