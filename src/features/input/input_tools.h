#pragma once

#include <QObject>

/// The program's input tweaks and the event tap they share.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class InputTools final : public QObject {
    Q_OBJECT
public:
    static InputTools& shared()
    {
        static auto* instance = new InputTools;
        return *instance;
    }

    /// Runs the event tap while a module needs it, removes it otherwise.
    void update() {}
    void stop() {}

private:
    InputTools() = default;
};
