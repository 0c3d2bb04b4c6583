#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// The rules of the shortcuts tile: own scripts in the data folder's
/// "Kurzbefehle" folder, run by name. Pure; any thread.
namespace ShortcutsCLI {

/// The island settings offer no further shortcut past this many buttons.
inline constexpr int maxButtons = 8;

/// Names, one a line, trimmed of horizontal blanks; empty lines dropped;
/// order and repetitions kept. Every Unicode line break splits.
QStringList parseList(const QString& text);

/// Whether a stored name may name a file of the shortcuts folder: one path
/// component, not empty, no leading dot, no control character.
bool isSafeName(const QString& name);

} // namespace ShortcutsCLI

QUELLIX_EXPORT_END
