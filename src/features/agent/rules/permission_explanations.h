#pragma once

#include "kit/export.h"

#include "kit/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A permission request of the coding agent in plain German: what it wants
/// to do, the content to judge, the agent's own note and risk warnings. Every
/// text that comes from the agent is made visible with PlainText::visible, so
/// what the user approves reads exactly as it will run. Pure; any thread.
struct PermissionDetail {
    /// Lines of a written or edited text that a body shows.
    static constexpr int maxContentLines = 40;

    /// One short line naming the action; never empty.
    QString title;
    /// The content to judge; may be long and span many lines.
    QString body;
    /// Shell commands only: the agent's description, trimmed.
    std::optional<QString> note;
    /// Shell commands only: short phrases without full stop, in fixed order.
    QStringList warnings;

    PermissionDetail() = default;
    /// The explanation of one request from the tool name as sent and its input.
    PermissionDetail(const QString& tool, const std::optional<JSONValue>& input);

    /// The risk warnings of a shell command.
    static QStringList warningsFor(const QString& command);
    /// What allowing for good would store, one self-contained line each.
    static QStringList alwaysRules(const std::optional<JSONValue>& suggestions);

    /// The text, cut after maxContentLines lines with a count of the rest.
    static QString preview(const QString& text);
    /// The input as pretty JSON with sorted keys; "{}" when there is none.
    static QString pretty(const std::optional<JSONValue>& input);

    friend bool operator==(const PermissionDetail&, const PermissionDetail&) = default;
};

QUELLIX_EXPORT_END
