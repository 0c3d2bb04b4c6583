#pragma once

#include <QObject>

/// Quits applications whose last window closed.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class AutoQuit final : public QObject {
    Q_OBJECT
public:
    static AutoQuit& shared()
    {
        static auto* instance = new AutoQuit;
        return *instance;
    }

    void start() {}
    void stop() {}

private:
    AutoQuit() = default;
};
