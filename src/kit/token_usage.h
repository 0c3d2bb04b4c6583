#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Token counts of one coding-agent session, read from its transcript (JSON
/// Lines). A plain value; any thread.
struct TokenUsage {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;
    /// Distinct assistant messages counted.
    qint64 messages = 0;

    /// input + output + cacheRead + cacheWrite (not messages).
    qint64 total() const { return input + output + cacheRead + cacheWrite; }

    /// Sums the usage of the assistant messages in the transcript bytes. Lines
    /// of one streamed message share its id and count once, with the figures
    /// of the latest line. Unreadable lines (a cut-off first line) are skipped.
    static TokenUsage parse(const QByteArray& transcript);

    /// A short German count, its decimals written as every number of the
    /// program (SwissNumber): "999", "1.5 Tsd.", "2.3 Mio.". The unit is the
    /// one the rounded figure fits, so 999,999 reads "1.0 Mio.".
    static QString format(qint64 count);

    QJsonValue toJson() const;
    static std::optional<TokenUsage> fromJson(const QJsonValue& json);

    friend bool operator==(const TokenUsage& a, const TokenUsage& b)
    {
        return a.input == b.input && a.output == b.output && a.cacheRead == b.cacheRead
            && a.cacheWrite == b.cacheWrite && a.messages == b.messages;
    }
    friend bool operator!=(const TokenUsage& a, const TokenUsage& b) { return !(a == b); }
};

QUELLIX_EXPORT_END
