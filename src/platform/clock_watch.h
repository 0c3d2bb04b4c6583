#pragma once

#include "kit/export.h"

#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// The wall clock set (by hand, or by a time service that jumped it) or the
/// time zone changed: what was computed for a moment of the day must be
/// computed again. Costs nothing while nothing changes (the kernel reports
/// both). Main thread only.
class ClockWatch : public QObject {
    Q_OBJECT
public:
    /// The kernel's reports: a timer cancelled when the clock is set, and
    /// the zone files ("localtime" and "timezone") in `zoneFolder`.
    static std::unique_ptr<ClockWatch> create(const QString& zoneFolder = QStringLiteral("/etc"));

    explicit ClockWatch(QObject* parent = nullptr) : QObject(parent) {}

Q_SIGNALS:
    void changed();
};

QUELLIX_EXPORT_END
