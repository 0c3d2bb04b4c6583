#pragma once

#include <QString>

#include <optional>

/// An installed application's desktop entry ("<id>.desktop").
struct DesktopEntry {
    QString id;   ///< the file name without ".desktop"
    QString name; ///< its Name (untranslated)
    QString icon; ///< its Icon
};

/// The XDG application entries: $XDG_DATA_HOME/applications, then every
/// folder of $XDG_DATA_DIRS. Reads a few small local files; main thread.
namespace DesktopEntries {
/// The entry of that id (a trailing ".desktop" is allowed); nothing when no
/// such entry is installed or the id could name a path.
std::optional<DesktopEntry> find(const QString& id);
} // namespace DesktopEntries
