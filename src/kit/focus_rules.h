#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What a focus period switches. Pure value; any thread.
struct FocusRules {
    bool doNotDisturb = false;
    bool darkMode = false;
    bool hideDesktopIcons = false;
    bool keepAwake = true;

    /// No rule is on.
    bool isEmpty() const { return !doNotDisturb && !darkMode && !hideDesktopIcons && !keepAwake; }

    /// The four keys, all written.
    QJsonValue toJson() const;
    /// All four keys are required; a missing or mistyped one fails the record.
    static std::optional<FocusRules> fromJson(const QJsonValue& json);

    friend bool operator==(const FocusRules&, const FocusRules&) = default;
};

/// The state a focus period starts from. Do Not Disturb can be read on this
/// desktop, so it is recorded like the others and switched back only when
/// the focus switched it.
struct FocusSnapshot {
    bool darkMode = false;
    bool desktopIconsHidden = false;
    bool keepAwake = false;
    bool doNotDisturb = false;

    friend bool operator==(const FocusSnapshot&, const FocusSnapshot&) = default;
};

/// Turns rules and a state into the switches of a focus period. Pure; any thread.
namespace FocusPlan {

struct Action {
    enum class Kind { setDarkMode, setDesktopIconsHidden, setKeepAwake, setDoNotDisturb };
    Kind kind;
    bool on;

    friend bool operator==(const Action&, const Action&) = default;
};

/// The switches at the start, in the order Do Not Disturb, dark mode, desktop
/// icons, keep awake: each rule that is on and whose state is not yet on.
QList<Action> start(const FocusRules& rules, const FocusSnapshot& current);
/// The switches at the end, in the same order: each rule that is on and whose
/// state was off before the focus, switched off again.
QList<Action> end(const FocusRules& rules, const FocusSnapshot& before);

} // namespace FocusPlan

QUELLIX_EXPORT_END
