#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop's own switches and actions that the system controls use:
/// hidden files in file choosers and the file manager, the desktop icons,
/// Do Not Disturb, locking, suspending, switching the screen off and
/// emptying the Trash. What this desktop offers is known after a short probe
/// (capabilitiesChanged); a switch or action it does not offer is not to be
/// shown. One backend per process (`shared()`); tests install a fake.
/// Main thread only; every call answers later on the main thread.
class SystemSwitches : public QObject {
    Q_OBJECT
public:
    /// Empty on success, else a short reason for the log.
    using Done = std::function<void(const QString& failure)>;
    /// The state; nothing when it could not be read.
    using Read = std::function<void(std::optional<bool> on)>;
    /// What an action did: `failure` empty on success, else a short reason;
    /// `report` a German sentence for the user where the action has one to
    /// tell (what emptying the Trash removed or left), else empty.
    struct Outcome {
        QString failure;
        QString report;
    };
    using Finished = std::function<void(const Outcome& outcome)>;

    enum class Switch { hiddenFiles, desktopIcons, doNotDisturb };
    enum class Action { lock, suspend, displayOff, emptyTrash };

    static SystemSwitches& shared();
    /// Makes `backend` the active one (the caller keeps it and installs
    /// nullptr before destroying it); nullptr restores the default.
    static void install(SystemSwitches* backend);

    explicit SystemSwitches(QObject* parent = nullptr) : QObject(parent) {}

    virtual bool canSwitch(Switch which) const = 0;
    virtual bool canRun(Action action) const = 0;
    /// hiddenFiles: shown; desktopIcons: hidden; doNotDisturb: on.
    virtual void read(Switch which, Read done) = 0;
    virtual void set(Switch which, bool on, Done done) = 0;
    /// lock succeeds only once a locker has locked the screen.
    virtual void run(Action action, Finished done) = 0;

Q_SIGNALS:
    void capabilitiesChanged();
};

QUELLIX_EXPORT_END
