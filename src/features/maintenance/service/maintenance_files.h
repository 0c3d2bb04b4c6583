#pragma once

#include "kit/export.h"

#include "features/maintenance/rules/maintenance_rules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One measured file or folder.
struct MaintenanceFile {
    /// The location as it was given to inspect(); its identity in lists.
    QString path;
    /// Allocated bytes on disk of the item and of every entry counted below it.
    qint64 bytes = 0;
    quint64 inode = 0;
    quint64 device = 0;
    /// The newest modification time of the item and the entries below it;
    /// invalid when none is known (older than everything).
    QDateTime modified;
    /// Whether the walk saw everything below the item.
    bool complete = true;

    QString id() const { return path; }
    QString name() const;
};

/// The file work shared by the cache cleaner and the uninstaller. Walks use
/// no-follow stats on open folders: a symbolic link is never measured,
/// entered or moved. Blocking, no shared state; any thread.
namespace MaintenanceFiles {

/// The most entries either tool examines below one item.
inline constexpr int entryLimit = 100000;

/// Measures one item; nothing for a link or an item that cannot be read.
/// At most `limit` entries below a folder are examined; with more, the
/// record is incomplete.
std::optional<MaintenanceFile> inspect(const QString& path, int limit = entryLimit);
/// Whether the object now at the record's path is still the measured one
/// (same inode and device, not a link). Sizes and dates are not compared.
bool sameItem(const MaintenanceFile& file);

/// The user's home folder, as the environment gives it.
QString home();
/// An XDG base folder: the variable when it holds an absolute path, else
/// the fallback below the home folder.
QString xdgFolder(const char* variable, const QString& fallbackBelowHome);
/// The user's base folders from the environment (xdgFolder for each).
MaintenanceRules::UserFolders userFolders();
/// The home folder and each XDG base folder the environment names with an
/// absolute path, links resolved: where the user keeps an application's data.
/// A default base below the home folder is not among them: it must resolve
/// inside the home folder.
QStringList namedBases();
/// The cleaner's roots: $XDG_CACHE_HOME and $XDG_STATE_HOME, in that order.
QStringList cleanerRoots();

/// Whether the item is a folder a running Quellix uses (Paths::ownCaches()),
/// by its own name or through a link: never offered, never moved.
bool isOwnCache(const QString& path);

/// `path` with every link resolved; empty when it does not resolve.
QString resolved(const QString& path);
/// Whether `path` lies strictly below `folder` (both resolved texts).
bool isBelow(const QString& path, const QString& folder);

/// Moves an item to the desktop's Trash. Returns where it landed inside the
/// Trash (the path itself when that is not known); nothing with `error` set
/// to a German reason when the move failed. Nothing is ever deleted.
std::optional<QString> moveToTrash(const QString& path, QString* error);

} // namespace MaintenanceFiles

QUELLIX_EXPORT_END
