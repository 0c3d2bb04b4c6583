#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

namespace SelfTest {
class Shell;
/// Within featureSetup, with the setup not finished and every module chosen:
/// no module runs after an apply, and no shortcut is enabled.
void featureSetupBeforeOnboarding(Shell& shell);
/// Within featureSetup, after the setup checks: the clipboard shortcut's
/// gating by module, island and tile. Leaves onboarded, modules and tiles
/// changed; featureSetup restores them.
void featureSetupShortcuts();
} // namespace SelfTest

QUELLIX_EXPORT_END
