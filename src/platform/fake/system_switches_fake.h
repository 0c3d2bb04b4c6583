#pragma once

#include "kit/export.h"

#include "platform/system_switches.h"

#include <QHash>
#include <QSet>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// Switches in memory: everything is offered unless listed in `missing…`;
/// calls answer at once with `failure` (empty = success) and are recorded
/// as "set hiddenFiles on", "run lock" and so on.
class FakeSystemSwitches final : public SystemSwitches {
    Q_OBJECT
public:
    using SystemSwitches::SystemSwitches;

    bool canSwitch(Switch which) const override { return !missingSwitches.contains(which); }
    bool canRun(Action action) const override { return !missingActions.contains(action); }
    void read(Switch which, Read done) override;
    void set(Switch which, bool on, Done done) override;
    void run(Action action, Finished done) override;

    void announce() { Q_EMIT capabilitiesChanged(); }

    QSet<Switch> missingSwitches;
    QSet<Action> missingActions;
    QHash<Switch, bool> state;
    QString failure;
    /// What a run reports to the user beside its failure.
    QString report;
    QStringList calls;
    /// When set, answers wait until release() (to test calls in flight).
    bool holdAnswers = false;
    void releaseAnswers();

private:
    QList<std::function<void()>> m_held;
};

QUELLIX_EXPORT_END
