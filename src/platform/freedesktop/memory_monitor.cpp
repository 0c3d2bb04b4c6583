#include "platform/memory_monitor.h"

#include <QDBusConnection>

MemoryMonitor& MemoryMonitor::shared()
{
    static auto* monitor = new MemoryMonitor;
    return *monitor;
}

MemoryMonitor::MemoryMonitor(QObject* parent) : QObject(parent)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected())
        session.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                        QStringLiteral("org.freedesktop.portal.MemoryMonitor"), QStringLiteral("LowMemoryWarning"), this,
                        SLOT(warning(uchar)));
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected())
        system.connect(QStringLiteral("org.freedesktop.LowMemoryMonitor"), QStringLiteral("/org/freedesktop/LowMemoryMonitor"),
                       QStringLiteral("org.freedesktop.LowMemoryMonitor"), QStringLiteral("LowMemoryWarning"), this,
                       SLOT(warning(uchar)));
}

void MemoryMonitor::warning(uchar level) { Q_EMIT lowMemory(int(level)); }
