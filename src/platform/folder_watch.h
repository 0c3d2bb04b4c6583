#pragma once

#include "kit/export.h"

#include <QHash>
#include <QObject>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

class QSocketNotifier;

/// Reports files that were closed after writing or moved into a set of
/// folders (not their subfolders), through the kernel's inotify. A file
/// still being written is reported only once its writer closes it. A folder
/// that does not exist yet is watched from the moment it appears (its
/// nearest existing parent is watched until then), and one removed is
/// waited for again; the files a new folder already holds are reported.
/// Main thread only.
class FolderWatch final : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    /// Watches exactly these folders from now on, those that do not exist
    /// yet as soon as they do. Returns the folders watched now.
    QStringList setFolders(const QStringList& folders);

Q_SIGNALS:
    /// The paths finished in one batch of the kernel's reports, in order.
    void filesClosed(const QStringList& paths);

private:
    struct Watch {
        QString folder;
        /// A wanted folder whose files count, not only one on the way.
        bool files = false;
    };

    void readEvents();
    /// Watches the wanted folders that exist and the nearest parents of
    /// those that do not; returns the wanted folders watched.
    QStringList arm();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QStringList m_wanted;
    QHash<int, Watch> m_watches;
};

QUELLIX_EXPORT_END
