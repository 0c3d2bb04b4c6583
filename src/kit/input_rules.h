#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What an extra mouse button or a sideways tilt of the wheel does.
enum class ExtraMouseAction { none, missionControl, applicationWindows, showDesktop, nextSpace, previousSpace };

template <>
struct RawNames<ExtraMouseAction> {
    static constexpr std::array<const char*, 6> names{"none", "missionControl", "applicationWindows",
                                                      "showDesktop", "nextSpace", "previousSpace"};
};

namespace ExtraMouseActions {
QString title(ExtraMouseAction action);
} // namespace ExtraMouseActions

// The flag fields of InputRules in stored order, before and after the
// multiplier and the actions.
#define QUELLIX_INPUT_FLAGS_A(X) \
    X(smoothScroll) X(linearScroll) X(commandScrollZoom) X(rightControlSuperKey) X(invertVertical) \
    X(invertHorizontal) X(shiftScrollsSideways)
#define QUELLIX_INPUT_FLAGS_B(X) \
    X(sideButtonsNavigate) X(finderCutPaste) X(finderRename) X(plainPaste) X(protectQuit) X(protectClose) \
    X(debounceKeys) X(debounceClicks) X(disableMouseAcceleration)
#define QUELLIX_INPUT_ACTIONS(X) X(extraButton5) X(extraButton6) X(tiltLeft) X(tiltRight)

/// A wheel movement: line deltas, positive upwards and to the right.
struct WheelDelta {
    double vertical = 0;
    double horizontal = 0;
    friend bool operator==(const WheelDelta&, const WheelDelta&) = default;
};

/// Every input-tweak setting in one record, stored under "input.rules".
/// Pure value; any thread.
struct InputRules {
#define QUELLIX_FLAG_FIELD(name) bool name = false;
#define QUELLIX_ACTION_FIELD(name) ExtraMouseAction name = ExtraMouseAction::none;
    QUELLIX_INPUT_FLAGS_A(QUELLIX_FLAG_FIELD)
    double scrollMultiplier = 1.0;
    QUELLIX_INPUT_FLAGS_B(QUELLIX_FLAG_FIELD)
    QUELLIX_INPUT_ACTIONS(QUELLIX_ACTION_FIELD)
    bool blockMusicLaunch = false;
    QSet<QString> excludedApps;
#undef QUELLIX_FLAG_FIELD
#undef QUELLIX_ACTION_FIELD

    /// One wheel delta after speed (clamped to 0.1…5; a factor that is not
    /// finite leaves the deltas as they are), inversion and, with Shift
    /// held, the vertical part moved sideways.
    WheelDelta scroll(double vertical, double horizontal, bool shift) const;

    /// All 23 keys; the set as an array in sorted order.
    QJsonValue toJson() const;
    /// Tolerant: a missing or null key keeps its default, unknown keys are
    /// ignored; a mistyped value or an unknown action fails the whole record.
    static std::optional<InputRules> fromJson(const QJsonValue& json);

    friend bool operator==(const InputRules&, const InputRules&) = default;
};

QUELLIX_EXPORT_END
