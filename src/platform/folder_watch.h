#pragma once

#include "kit/export.h"

#include <QHash>
#include <QObject>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

class QSocketNotifier;

/// Reports files that were closed after writing or moved into a set of
/// folders (not their subfolders), through the kernel's inotify. A file
/// still being written is reported only once its writer closes it.
/// Main thread only.
class FolderWatch final : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    /// Watches exactly these folders from now on; those that do not exist
    /// are left out. Returns the folders watched.
    QStringList setFolders(const QStringList& folders);

Q_SIGNALS:
    /// The paths finished in one batch of the kernel's reports, in order.
    void filesClosed(const QStringList& paths);

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_folders;
};

QUELLIX_EXPORT_END
