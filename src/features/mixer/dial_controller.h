#pragma once

#include <QObject>

/// The screen-edge dial with the mixer.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class DialController final : public QObject {
    Q_OBJECT
public:
    static DialController& shared()
    {
        static auto* instance = new DialController;
        return *instance;
    }

    void start() {}
    void stop() {}
    /// Moves the dial to the edge the settings name.
    void relayout() {}

private:
    DialController() = default;
};
