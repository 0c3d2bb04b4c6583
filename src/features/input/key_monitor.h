#pragma once

#include <QObject>

/// Shows and sounds the keys the user presses.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class KeyMonitor final : public QObject {
    Q_OBJECT
public:
    static KeyMonitor& shared()
    {
        static auto* instance = new KeyMonitor;
        return *instance;
    }

    /// Installs or removes the key monitor as the settings say.
    void update() {}
    void stop() {}

private:
    KeyMonitor() = default;
};
