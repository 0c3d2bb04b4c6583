#pragma once

#include "kit/export.h"

#include "features/usage/rules/ai_provider.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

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

/// The finished statistics; the order of each list is its builder's.
struct UsageReport {
    QList<ModelUsage> models;
    QList<ProviderActivity> activity;
    QList<UsageQuota> quotas;

    /// Sum of the models' tokens (saturating).
    qint64 total() const;
    /// The model's tokens as a fraction of total(); 0 without a positive total.
    double share(const ModelUsage& model) const;
    friend bool operator==(const UsageReport&, const UsageReport&) = default;
};

/// What one log file contributed.
struct FileScan {
    /// Tokens per model name exactly as written in the log.
    QHash<QString, qint64> models;
    std::optional<QDateTime> newest;
    QString detail;
    QList<UsageQuota> quotas;
    std::optional<bool> activityLive;
    QDateTime quotaStamp = distantPast();

    /// A message with an identity, as one file counted it: its model and
    /// tokens. A forked or copied session repeats earlier messages in a new
    /// file; the merge counts each identity once across files.
    struct Message {
        QString model;
        qint64 tokens = 0;
        friend bool operator==(const Message&, const Message&) = default;
    };
    QHash<QString, Message> messages;

    static QDateTime distantPast();
    friend bool operator==(const FileScan&, const FileScan&) = default;
};

namespace ModelUsageTime {
/// An ISO 8601 timestamp with a time of day and a zone (Z or an offset),
/// with or without fractional seconds; nothing for any other form.
std::optional<QDateTime> iso(QStringView text);
} // namespace ModelUsageTime

/// The model name without a trailing eight-digit release date part.
QString shortName(const QString& model);

/// a + b, held at the ends of the 64-bit range instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b);

QUELLIX_EXPORT_END
