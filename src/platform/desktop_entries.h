#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// One installed application as its XDG desktop entry describes it.
struct DesktopEntry {
    /// The desktop-file id ("org.gnome.Nautilus.desktop"): the program's
    /// identity of an application, where other desktops use a bundle id.
    QString id;
    /// Name in the user's language (Name[de_CH], Name[de], Name).
    QString name;
    /// Icon theme name, or an absolute path as the entry gives it; may be empty.
    QString iconName;
    /// StartupWMClass: the WM_CLASS its windows carry; empty when not given.
    QString startupWMClass;
    /// The .desktop file the entry was read from.
    QString filePath;
    /// Not NoDisplay, not Hidden, shown in this desktop (OnlyShowIn,
    /// NotShowIn) and its TryExec found.
    bool shouldShow = true;
    /// It has a program to run (Exec) or starts over D-Bus.
    bool launchable = true;
};

/// The one reader of XDG application entries ($XDG_DATA_HOME and
/// $XDG_DATA_DIRS "applications" folders; the first folder holding an id
/// wins): listing, lookups and launching. Launching goes through the entry's
/// own Exec line as the desktop specifies, never through a shell and never by
/// running a path taken from elsewhere. Main thread only; the list is read
/// on first use and again once GIO's own monitor has seen a change.
class DesktopEntries {
public:
    virtual ~DesktopEntries() = default;

    /// The GIO backend (GDesktopAppInfo).
    static std::unique_ptr<DesktopEntries> create();
    /// The process's one instance, created on first use.
    static DesktopEntries& shared();

    /// Every entry that should be shown, sorted by id.
    virtual QList<DesktopEntry> all() = 0;
    /// The entry with this desktop-file id, shown or not; nothing when no
    /// applications folder holds one.
    virtual std::optional<DesktopEntry> byId(const QString& id) = 0;
    /// The entry whose windows carry this WM_CLASS: StartupWMClass equal to
    /// the class or the instance (case-insensitive), else an id whose name
    /// without ".desktop" (or its last dotted part) equals one of them.
    virtual std::optional<DesktopEntry> byWindowClass(const QString& wmClass, const QString& wmInstance) = 0;
    /// The program's id of an application by its windows' WM_CLASS: the
    /// desktop-file id when an entry matches, else the class, else the
    /// instance (empty when the window names neither).
    QString appId(const QString& wmClass, const QString& wmInstance);
    /// The entry read from exactly this .desktop file among the installed
    /// ones; nothing for any other path.
    std::optional<DesktopEntry> byFilePath(const QString& path);
    /// The application of a spoken or typed name among `installed`: the
    /// first whose name equals it ignoring case, else the first whose name
    /// begins with it, in the list's order; nothing for a blank name.
    static std::optional<DesktopEntry> byName(const QString& named, const QList<DesktopEntry>& installed);
    /// Starts the application of an installed entry. False with a German
    /// reason when there is no such entry or it cannot start.
    virtual bool launch(const QString& id, QString* error = nullptr) = 0;
    /// Takes the news of a change the folders' monitor has seen but the
    /// event loop has not yet delivered (one that is not GLib's own); a
    /// desktop entry added, changed or removed since shows in the next call
    /// once the monitor has seen it.
    virtual void reload() = 0;
};

QUELLIX_EXPORT_END
