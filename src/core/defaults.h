#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The settings store: typed values by key, one file per suite under
/// $XDG_CONFIG_HOME/quellix/<suite>.json, written atomically.
///
/// Reads are strict about types: an absent or mistyped key reads as false, 0
/// or nothing (a string never reads as a number, a number never as a flag).
/// Writing an invalid QVariant removes the key. Values keep their exact type
/// across a round trip: bool, 64-bit integer, double, string, string list,
/// data, date, and nested lists and maps of those.
///
/// Instances are cheap; two instances of the same suite in one process share
/// their state. Use from one thread at a time per instance.
///
/// The folder is 0700 and the files 0600: they hold private choices. Changes
/// are written after each burst (once the event loop runs) and at exit. A
/// write that fails is reported as a failed save; a file that cannot be read
/// is never written over: the suite then lives in memory for this run, and
/// the user is told once (Notices), as when a damaged file was set aside.
/// Only a regular file is ever opened: a FIFO, a device or a folder at the
/// file's place is left alone, so it cannot hold up the start.
class Defaults final {
public:
    /// The suite of the program's own standard store.
    static constexpr const char* standardSuite = "ch.tarnwick.quellix";
    /// A suite file larger than this is not read (set aside, the user told):
    /// settings take a few kilobytes.
    static constexpr qint64 maxFileBytes = 8 * 1024 * 1024;

    /// The standard store, shared by the whole process: standardSuite, or
    /// while APP_DATA is set "ch.tarnwick.quellix.test." followed by the data
    /// folder's last path component, never the user's own.
    static Defaults& standard();
    /// The suite standard() opens in this environment.
    static QString standardSuiteName();

    /// A store opened by suite name (the name becomes the file name).
    explicit Defaults(const QString& suiteName);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    QString suiteName() const { return m_suite; }
    /// The file behind this suite (it may not exist yet).
    QString filePath() const;

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const;

    bool boolValue(const QString& key) const;
    qint64 integer(const QString& key) const;
    double doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    /// A list of strings; absent, mistyped or holding a non-string reads as empty.
    QStringList stringList(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;

    /// Writes the value; an invalid QVariant removes the key.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    /// Every key of this suite with its value.
    QVariantMap allValues() const;
    /// Replaces the whole suite with the given keys.
    void replaceAll(const QVariantMap& values);
    /// Removes every key of this suite and its file.
    void removeAll();

    /// Writes pending changes to disk now (they are also written on destruction,
    /// at exit and shortly after each change by the event loop). A lock left
    /// by a writer that is gone is taken over at once. False when the write
    /// failed (that is reported) or the suite lives in memory only.
    bool sync();
    /// The same, with the reason of a failure in `why`, in German (SafeFile's
    /// words: "«<file>» lässt sich nicht schreiben: <reason>").
    bool sync(QString* why);

    /// Writes every store open in this process now, as at exit: a quitting
    /// program does so before it waits on its workers, which it may leave
    /// unfinished (and skip the exit's own writes). A failure from here on
    /// is logged, no longer shown. True when every store's values are on
    /// the disk. Main thread.
    static bool syncAll();

    /// True when the suite's file could not be read and is left alone: values
    /// live in memory for this run.
    bool isMemoryOnly() const { return m_memoryOnly; }

    /// The label of a failed settings save.
    static QString saveLabel();

    /// The folder that holds the suite files.
    static QString directory();

    /// The values of a suite with a file, shared in the process.
    struct State;

private:
    QString m_suite;
    bool m_memoryOnly = false;
    /// None for a suite that lives in memory.
    std::shared_ptr<State> m_state;
};

namespace TypedJson {
/// Encodes a settings value with its type kept; nullopt for unsupported types.
std::optional<QByteArray> encodeMap(const QVariantMap& map);
/// Decodes what encodeMap wrote; nullopt when the bytes are no such document.
/// A value that does not decode is left out (its key added to `skipped`).
std::optional<QVariantMap> decodeMap(const QByteArray& bytes, QStringList* skipped = nullptr);
/// Equal as the file keeps them: the same type and the same value. Qt's own
/// comparison takes "1", 1, 1.0 and true for one another.
bool sameValue(const QVariant& a, const QVariant& b);
bool sameValues(const QVariantMap& a, const QVariantMap& b);
}

QUELLIX_EXPORT_END
