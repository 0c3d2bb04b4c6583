#pragma once

#include "kit/export.h"

#include <functional>

class QObject;

QUELLIX_EXPORT_BEGIN

/// What a focus period can switch on this desktop, as the Today page asks
/// it. The desktop's controls answer; the composition root hands them in, so
/// that the Today page needs no system tool. Main thread only.
class FocusSwitches {
public:
    /// The rules a focus can switch.
    enum class Rule { doNotDisturb, darkMode, hideDesktopIcons, keepAwake };

    virtual ~FocusSwitches() = default;
    /// Whether this desktop can apply the rule; panes show only those.
    virtual bool canApply(Rule rule) const = 0;
    /// Calls `changed` whenever the answers may have changed (a desktop that
    /// answers later), for as long as `context` lives.
    virtual void watch(QObject* context, std::function<void()> changed) const = 0;
};

QUELLIX_EXPORT_END
