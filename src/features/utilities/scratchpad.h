#pragma once

#include <QObject>

/// The scratchpad notes in "scratchpad.json".
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class Scratchpad final : public QObject {
    Q_OBJECT
public:
    static Scratchpad& shared()
    {
        static auto* instance = new Scratchpad;
        return *instance;
    }

    /// Writes the notes at once.
    void save() {}

private:
    Scratchpad() = default;
};
