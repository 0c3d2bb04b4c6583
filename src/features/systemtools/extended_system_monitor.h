#pragma once

#include <QObject>

/// The system monitor with its alerts.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class ExtendedSystemMonitor final : public QObject {
    Q_OBJECT
public:
    static ExtendedSystemMonitor& shared()
    {
        static auto* instance = new ExtendedSystemMonitor;
        return *instance;
    }

    void start() {}
    void stop() {}

private:
    ExtendedSystemMonitor() = default;
};
