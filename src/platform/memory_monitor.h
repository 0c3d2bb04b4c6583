#pragma once

#include "kit/export.h"

#include <QObject>

QUELLIX_EXPORT_BEGIN

/// Low-memory warnings of the desktop: the portal's MemoryMonitor on the
/// session bus and low-memory-monitor on the system bus. Levels as they send
/// them: 50 low, 100 medium, 255 critical. Main thread only.
class MemoryMonitor final : public QObject {
    Q_OBJECT
public:
    /// The process's one monitor, listening from its creation.
    static MemoryMonitor& shared();

    static constexpr int critical = 255;

    /// A monitor that listens on the buses (tests may emit lowMemory on it).
    explicit MemoryMonitor(QObject* parent = nullptr);

Q_SIGNALS:
    void lowMemory(int level);

private Q_SLOTS:
    void warning(uchar level);
};

QUELLIX_EXPORT_END
