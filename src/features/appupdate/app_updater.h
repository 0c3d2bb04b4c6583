#pragma once

#include <QObject>
#include <QString>

/// The self-updater.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class AppUpdater final : public QObject {
    Q_OBJECT
public:
    static AppUpdater& shared()
    {
        static auto* instance = new AppUpdater;
        return *instance;
    }

    /// The newer version when one is available, else empty.
    QString availableVersion() const { return {}; }
    void check(bool automatic) { Q_UNUSED(automatic) }

private:
    AppUpdater() = default;
};
