#pragma once

#include "kit/export.h"

#include "features/systemtools/rules/system_tool_rules.h"

QUELLIX_EXPORT_BEGIN

class SystemReaders;

namespace ProcessSnapshot {
/// The `limit` processes with the most resident memory, heaviest first,
/// without `excluding`. Walks /proc: call it off the main thread.
QList<ProcessUsage> heaviest(int limit, qint32 excluding, const SystemReaders& readers);
QList<ProcessUsage> heaviest(int limit, qint32 excluding);
} // namespace ProcessSnapshot

QUELLIX_EXPORT_END
