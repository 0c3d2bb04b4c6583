#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"

#include <QString>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A result being written: a hidden temporary beside the source, moved to the
/// free result name only when complete and never over an existing file. A
/// result that is not committed is removed, so a failed writer leaves nothing
/// that looks like a result. Any thread; one owner.
class PendingFile final {
public:
    /// Reserves ".quellix-XXXXXX.<ext>" in the source's folder.
    PendingFile(const QUrl& source, const QString& ext);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    /// False when the folder takes no new file (read-only, gone).
    bool valid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    /// The failure to report when !valid().
    static ZeruEngine::Failure folderFailure();

    /// Moves the file to the first free "base (tag).ext" beside the source
    /// (a name taken meanwhile is skipped, never replaced) and gives it the
    /// usual permissions. Nothing on failure; the temporary is then removed.
    ZeruEngine::Result<QUrl> commit(const QUrl& source, const QString& tag, const QString& ext);

private:
    QString m_path;
    bool m_committed = false;
};

/// The local path of a file URL (empty for anything else).
QString localPath(const QUrl& url);

QUELLIX_EXPORT_END
