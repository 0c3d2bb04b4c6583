#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// ZIP archives for the backup. The archive library is loaded the first time
/// an archive is made or read, so an ordinary start never maps it. Safe from
/// any thread; a Reader belongs to one thread at a time.
namespace ZipArchive {

struct Entry {
    QString name;
    QByteArray bytes;
};

/// True when the archive library could be loaded (it is loaded now).
bool available();

/// Creates a new archive at `path` with the entries at its top level, in
/// order, each dated `modified`. Fails when anything is at the path already
/// or the library is missing; a half-written file is removed again.
bool write(const QString& path, const QList<Entry>& entries, const QDateTime& modified);

/// An archive opened for reading; closed when it goes.
class Reader final {
public:
    enum class Status { ok, missing, tooLarge, damaged };

    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// False for a file that is no ZIP archive (or when the library is missing).
    bool isOpen() const { return m_handle != nullptr; }
    /// Reads one entry into `out`, never more than `limit` bytes: the size an
    /// archive states may lie, the limit holds for what is unpacked.
    Status read(const QString& name, qint64 limit, QByteArray* out) const;

    /// What the archive's directory says of one entry; it may lie.
    struct Item {
        QString name;
        qint64 size = 0;
        /// The Unix mode with its file type bits; 0 when none is recorded.
        unsigned mode = 0;
    };
    /// Every entry in directory order; nothing for a damaged directory.
    std::optional<QList<Item>> items() const;

private:
    void* m_handle = nullptr;
};

} // namespace ZipArchive

QUELLIX_EXPORT_END
