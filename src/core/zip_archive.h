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

/// The bytes of an archive with the entries at its top level, in order, each
/// dated `modified`; nothing when the library is missing or failed, and then
/// `why` tells why in German ("zu wenig Arbeitsspeicher", …).
std::optional<QByteArray> pack(const QList<Entry>& entries, const QDateTime& modified, QString* why = nullptr);

/// Writes such an archive at `path` through SafeFile: complete, synced and
/// then moved into place, or not at all (what was there stays). The archive
/// is private (0600) from its first byte, also where it replaces a file
/// others could read. False with the reason alone, in
/// German ("kein Platz auf dem Datenträger"), in `why`.
bool write(const QString& path, const QList<Entry>& entries, const QDateTime& modified, QString* why = nullptr);

/// An archive opened for reading; closed when it goes.
class Reader final {
public:
    enum class Status { ok, missing, tooLarge, damaged };

    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// Opened once, without waiting (a FIFO at the path is never read), and
    /// only when a regular file stands there.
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
