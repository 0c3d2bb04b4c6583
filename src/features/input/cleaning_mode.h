#pragma once

#include <QObject>

/// The keyboard-cleaning lock.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class CleaningMode final : public QObject {
    Q_OBJECT
public:
    static CleaningMode& shared()
    {
        static auto* instance = new CleaningMode;
        return *instance;
    }

    void stop() {}

private:
    CleaningMode() = default;
};
