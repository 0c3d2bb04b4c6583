#pragma once

#include <QObject>

/// What a focus period switches on the system, and its undoing.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class FocusMode final : public QObject {
    Q_OBJECT
public:
    static FocusMode& shared()
    {
        static auto* instance = new FocusMode;
        return *instance;
    }

    /// Records the state before a focus period and applies the focus rules.
    void began() {}
    /// Undoes a focus period once; nothing when none was recorded.
    void ended() {}

    /// The rules a focus can switch.
    enum class Rule { doNotDisturb, darkMode, hideDesktopIcons, keepAwake };
    /// Whether this desktop can apply the rule; panes show only those. None
    /// until the system switches behind them exist.
    bool canApply(Rule) const { return false; }

private:
    FocusMode() = default;
};
