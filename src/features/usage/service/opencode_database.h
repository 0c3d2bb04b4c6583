#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_report.h"

QUELLIX_EXPORT_BEGIN

/// OpenCode's session database, opened read-only in process. Any thread;
/// blocks up to 15 s on a busy database.
namespace OpenCodeDatabase {

struct Result {
    QList<ModelUsage> models;
    std::optional<ProviderActivity> activity;
};
/// The models of the sessions updated after since and the latest session;
/// nothing from a database that cannot be opened or has no session_v2.
Result read(const QString& path, const QDateTime& since, const QDateTime& now);

} // namespace OpenCodeDatabase

QUELLIX_EXPORT_END
