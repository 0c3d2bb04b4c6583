#pragma once

#include "kit/export.h"

#include "kit/shortcut_button.h"
#include "kit/toast.h"

#include <QString>
#include <QStringList>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QObject;

/// Runs the user's own scripts, the executables in the data folder's
/// "Kurzbefehle" folder, by name, and lists them. A name runs only when it
/// is one plain file name of an executable in that folder; the script gets
/// no arguments and no shell. Main thread only; the run is off it.
namespace ShortcutRunner {

inline constexpr double runSeconds = 120;

/// The data folder's "Kurzbefehle".
QString folder();
/// The executable files of the folder, by name (hidden ones left out).
QStringList available(const QString& folder);
QStringList available();
/// The script's path when the name may run from the folder; empty otherwise.
QString scriptFor(const QString& folder, const QString& name);

/// Shows "… läuft…", runs the script (120 s at most), then "… erledigt" or
/// the warm "… ist fehlgeschlagen". `toast` shows an island toast.
void run(const ShortcutButton& button, const QString& folder, QObject* context,
         std::function<void(const Toast&, double)> toast);
void run(const ShortcutButton& button);

} // namespace ShortcutRunner

QUELLIX_EXPORT_END
