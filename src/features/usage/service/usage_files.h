#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_merge.h"

#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

QUELLIX_EXPORT_BEGIN

class QThreadPool;

/// Reading the agents' log folders and files: bounded, regular files only,
/// no links followed. Any thread; blocks on the file system.
namespace UsageFiles {

/// A line longer than this counts as malformed and is skipped.
inline constexpr qsizetype maxLine = qsizetype(64) << 20;

/// The ".jsonl" files below root, modified at or after since, newest first.
/// level counts 1 for a file directly in root; files deeper than depth + 1
/// are not taken and the walk does not go further. Hidden entries and
/// folder links are skipped; prefix, when given, must start the file name.
/// With a pool, the folders of each level are listed on it side by side;
/// the result is the same as without.
QList<ListedFile> list(const QString& root, int depth, const QDateTime& since,
                       const std::optional<QString>& prefix = std::nullopt, QThreadPool* pool = nullptr);

/// What list() gives, held compactly: per file its sizes and times and its
/// name as the folder gave it, the folders' paths once. A scan of thousands
/// of files keeps it while it reads them.
class Listing final {
public:
    qsizetype size() const { return qsizetype(m_files.size()); }
    QString path(qsizetype i) const;
    QDateTime modified(qsizetype i) const;
    qint64 bytes(qsizetype i) const { return m_files[size_t(i)].size; }
    ListedFile at(qsizetype i) const;

private:
    friend Listing listing(const QString&, int, const QDateTime&, const std::optional<QString>&, QThreadPool*);
    struct File {
        qint64 ms;
        qint64 size;
        quint32 folder; // in m_folders
        quint32 name;   // in m_names, up to a NUL
    };
    QStringList m_folders;
    QByteArray m_names;
    std::vector<File> m_files;
};

/// The files list() gives, in the same order.
Listing listing(const QString& root, int depth, const QDateTime& since,
                const std::optional<QString>& prefix = std::nullopt, QThreadPool* pool = nullptr);

/// Streams the lines of a regular file in bounded chunks; false when it
/// cannot be opened as one (nothing is called then).
bool eachLine(const QString& path, const std::function<void(QByteArrayView)>& line);

/// The path made absolute, without "." and "..", links resolved as far as
/// the path exists.
QString canonical(const QString& path);

} // namespace UsageFiles

QUELLIX_EXPORT_END
