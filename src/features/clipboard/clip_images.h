#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The picture of an image entry: its bytes in a file of the history's
/// folder (PNG, or the copied bytes when they do not convert), its size and
/// a small thumbnail, the only pixels in memory once the file is written.
/// Until then the copied bytes wait in memory.
struct ClipImage {
    /// Empty while the file is being written.
    QString file;
    /// The format of the bytes kept ("image/png" once converted).
    QString format;
    QSize size;
    QImage thumbnail;
    /// The copied bytes until their file is on disk; empty afterwards.
    QByteArray pending;
    bool written() const { return !file.isEmpty(); }
};

/// Reading copied pictures, which are outside input: the size from the
/// header alone, the full decode only under an allocation limit. Any thread.
namespace ClipImages {

/// The largest picture decoded, in MiB of pixels (8K × 8K at 32 bits).
inline constexpr int allocationLimitMiB = 256;
/// The thumbnail's box: twice the 56 × 40 points of a list row.
inline constexpr QSize thumbnailBox{112, 80};

/// The picture's size as its header says; empty when unreadable.
QSize size(const QByteArray& bytes);

/// What decoding a picture once gives.
struct Prepared {
    QSize size;
    /// Null when the picture does not decode.
    QImage thumbnail;
    /// The picture as PNG when its bytes were in another format; empty when
    /// they are PNG already or could not be converted.
    QByteArray png;
};
/// Decodes the picture (within the limit) and makes its thumbnail and,
/// unless it is PNG already, its PNG bytes.
Prepared prepared(const QByteArray& bytes, const QString& format);

} // namespace ClipImages

/// The private folder (owner only) that holds the pictures of one history
/// while the program runs: in the user's cache folder (on disk, so that the
/// pictures cost no memory; the runtime folder is memory) or, without one, in
/// the session's runtime folder. It goes when the history stops
/// or ends; a folder that a crashed run left behind goes at the next start
/// (each living folder holds a lock). Made on the main thread; write() and
/// present() from any thread. Whoever lets go of it last removes it (the
/// history shares it with the writer of a picture in flight).
class ClipImageFolder final {
public:
    /// Makes the folder; valid() tells whether that worked.
    ClipImageFolder();
    ~ClipImageFolder();
    ClipImageFolder(const ClipImageFolder&) = delete;
    ClipImageFolder& operator=(const ClipImageFolder&) = delete;

    bool valid() const { return !m_path.isEmpty(); }
    /// Whether the folder made is still there (not moved or removed since).
    bool present() const;
    QString path() const { return m_path; }

    /// Writes (or replaces) the bytes of the picture `id`, checked down to
    /// the disk; its file, or nothing when it could not be written or the
    /// folder is gone, with the reason in `error` (SafeFile's words).
    std::optional<QString> write(const QUuid& id, const QByteArray& bytes, QString* error) const;
    /// The bytes of a picture's file; nothing when it is gone.
    static std::optional<QByteArray> read(const QString& file);

    /// The folder under which every history makes its own.
    static QString root();
    /// Removes the folders under root() that no living history holds.
    static void removeLeftovers();

private:
    QString m_path;
    quint64 m_inode = 0;
    quint64 m_device = 0;
    int m_lock = -1;
};

QUELLIX_EXPORT_END
