#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// The windows that ask for a password or a passphrase: key agents'
/// pinentry dialogs, the desktop's authentication agents, screen lockers and
/// askpass helpers. While one of them has the focus nothing of the program
/// looks at or changes the keys. Pure rule.
namespace SecurePrompt {

/// Whether a window of this WM_CLASS (class, instance) or of this program
/// (the file name of its executable, no folder) is such a prompt. Case does
/// not matter; any of the three may be empty.
bool matches(const QString& wmClass, const QString& wmInstance, const QString& program);

} // namespace SecurePrompt

QUELLIX_EXPORT_END
