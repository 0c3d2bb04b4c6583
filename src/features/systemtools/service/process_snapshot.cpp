#include "features/systemtools/service/process_snapshot.h"

#include "features/systemtools/service/system_readers.h"

namespace ProcessSnapshot {

QList<ProcessUsage> heaviest(int limit, qint32 excluding, const SystemReaders& readers)
{
    if (limit <= 0)
        return {};
    return readers.heaviestProcesses(excluding, limit);
}

QList<ProcessUsage> heaviest(int limit, qint32 excluding) { return heaviest(limit, excluding, SystemReaders::live()); }

} // namespace ProcessSnapshot
