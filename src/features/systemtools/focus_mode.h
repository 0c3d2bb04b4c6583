#pragma once

#include "kit/export.h"

#include "features/today/focus_switches.h"
#include "kit/focus_rules.h"

#include <QObject>

#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class SystemControls;

/// What a focus period switches on the desktop, and its undoing: at the
/// start it reads the desktop's state, switches on only what the focus rules
/// ask for and is not on yet; at the end it switches off only what it
/// switched itself. The rules in force at the start also govern the end.
/// Nothing is stored. Main thread only; the program uses shared().
class FocusMode final : public QObject, public FocusSwitches {
    Q_OBJECT
public:
    static FocusMode& shared();
    FocusMode(SystemControls& controls, Prefs& prefs, QObject* parent = nullptr);

    /// Reads the state and the rules, then applies the start actions (once
    /// the desktop has answered).
    void began();
    /// Undoes the focus period once; nothing when none began.
    void ended();
    /// Carries the actions out in order through the system controls.
    void run(const QList<FocusPlan::Action>& actions);

    /// The state before the current focus; nothing while none is active.
    std::optional<FocusSnapshot> before() const { return m_before; }
    /// The rules of the current (or last) focus.
    FocusRules applied() const { return m_applied; }
    /// True between began() and the moment its state has been read.
    bool starting() const { return m_starting; }

    /// Asks the system controls.
    bool canApply(Rule rule) const override;
    /// Follows the system controls' probes of the desktop.
    void watch(QObject* context, std::function<void()> changed) const override;

Q_SIGNALS:
    /// The start actions have been handed to the system controls.
    void startApplied();

private:
    SystemControls& m_controls;
    Prefs& m_prefs;
    std::optional<FocusSnapshot> m_before;
    FocusRules m_applied;
    bool m_starting = false;
    quint64 m_generation = 0;
};

QUELLIX_EXPORT_END
