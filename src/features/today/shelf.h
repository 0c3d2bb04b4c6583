#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Files parked on the island to be dragged out, shown in the file manager
/// or sent to a phone. Only references: nothing is copied, moved or kept
/// across runs. Main thread only. The program uses shared(); tests make
/// their own.
class Shelf final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> files READ files WRITE setFiles NOTIFY filesChanged)
public:
    static Shelf& shared();
    static std::unique_ptr<Shelf> makeForTesting();

    /// In the order they were added; no two equal.
    const QList<QUrl>& files() const { return m_files; }
    /// Notifies only when the list differs.
    void setFiles(const QList<QUrl>& files);
    /// Appends each URL not on the shelf yet, in order (one change).
    void add(const QList<QUrl>& urls);
    /// Removes every entry equal to the URL (always one change).
    void remove(const QUrl& url);
    /// Drops the entries whose local file is gone, and any that names no
    /// local file at all (always one change).
    void prune();

    /// The URL names a local file or folder that exists; only such entries
    /// are dragged out or kept by prune().
    static bool existsLocally(const QUrl& url);
    /// Only existing local files (not folders) are sent to other programs.
    static bool shareable(const QList<QUrl>& urls);
    /// Sends the files to the first reachable paired phone through KDE
    /// Connect ("kdeconnect-cli --device ID --share FILE"). `done` gets true
    /// once every file was handed over, false when KDE Connect is missing, no
    /// device is reachable, a file is no existing local file or a share
    /// failed; callers then say that no device is in reach. Returns at once;
    /// `done` runs on context's thread, not at all when context is gone.
    static void airDrop(const QList<QUrl>& urls, QObject* context, std::function<void(bool)> done);
    /// Whether KDE Connect reaches a paired device now ("kdeconnect-cli
    /// --list-available"); false without KDE Connect. Returns at once; `done`
    /// runs on context's thread, not at all when context is gone.
    static void airDropReachable(QObject* context, std::function<void(bool)> done);

Q_SIGNALS:
    void filesChanged();

private:
    Shelf() = default;
    QList<QUrl> m_files;
};

QUELLIX_EXPORT_END
