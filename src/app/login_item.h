#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Launch at login through the freedesktop autostart folder: a desktop entry
/// "quellix.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart) that
/// starts the running executable. Main thread only.
namespace LoginItem {

/// The desktop entry's path.
QString path();
/// True while the entry exists and is not hidden or switched off.
bool enabled();
/// Writes (true) or removes (false) the entry. Nothing on success, else the
/// reason in German after "Anmeldeobjekt konnte nicht geändert werden: ".
std::optional<QString> set(bool on);

/// The Exec line for the executable, quoted as the desktop entry format asks.
QString execLine(const QString& executable);

} // namespace LoginItem

QUELLIX_EXPORT_END
