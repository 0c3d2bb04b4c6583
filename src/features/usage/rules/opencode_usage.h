#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_report.h"

#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// OpenCode keeps its sessions in a database; the store reads rows and
/// hands their fields here as text.
namespace OpenCodeUsage {

/// The first field: a plain model name, or a JSON object whose "id" names
/// the model; "opencode" when empty.
QString modelName(const QString& field);
/// Rows of model, tokens, latest update (ms since 1970): one entry per model.
QList<ModelUsage> parseRows(const QList<QStringList>& rows);
/// The most recently updated session (title, folder, update time in ms).
std::optional<ProviderActivity> parseActivity(const QList<QStringList>& rows, const QDateTime& now);

} // namespace OpenCodeUsage

QUELLIX_EXPORT_END
