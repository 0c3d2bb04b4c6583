#include "core/defaults.h"

#include "core/notices.h"
#include "core/paths.h"
#include "core/safe_file.h"
#include "core/save_report.h"
#include "core/unix_socket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDefaults, "ch.tarnwick.quellix.defaults")

namespace {

// Every value is stored as {"t": type, "v": value}, so that a double 2.0 stays
// a double and a string "1" never becomes a number.
std::optional<QJsonValue> encodeValue(const QVariant& value)
{
    auto tagged = [](const char* type, const QJsonValue& v) {
        return QJsonValue(QJsonObject{{QStringLiteral("t"), QString::fromLatin1(type)}, {QStringLiteral("v"), v}});
    };
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return tagged("bool", value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        // As text: a JSON number is a double and loses precision past 2^53.
        return tagged("int", QString::number(value.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return tagged("int", QString::number(static_cast<qint64>(value.toULongLong())));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!qIsFinite(d))
            return std::nullopt;
        return tagged("double", d);
    }
    case QMetaType::QString:
        return tagged("string", value.toString());
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QString& s : value.toStringList())
            a.append(s);
        return tagged("strings", a);
    }
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        return tagged("date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& v : value.toList()) {
            auto e = encodeValue(v);
            if (!e)
                return std::nullopt;
            a.append(*e);
        }
        return tagged("list", a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            auto e = encodeValue(it.value());
            if (!e)
                return std::nullopt;
            o.insert(it.key(), *e);
        }
        return tagged("dict", o);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> decodeValue(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString t = o.value(QStringLiteral("t")).toString();
    const QJsonValue v = o.value(QStringLiteral("v"));
    if (t == QLatin1String("bool") && v.isBool())
        return QVariant(v.toBool());
    if (t == QLatin1String("int") && v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return QVariant(n);
        return std::nullopt;
    }
    if (t == QLatin1String("double") && v.isDouble())
        return QVariant(v.toDouble());
    if (t == QLatin1String("string") && v.isString())
        return QVariant(v.toString());
    if (t == QLatin1String("strings") && v.isArray()) {
        QStringList list;
        for (const QJsonValue& e : v.toArray()) {
            if (!e.isString())
                return std::nullopt;
            list << e.toString();
        }
        return QVariant(list);
    }
    if (t == QLatin1String("data") && v.isString())
        return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
    if (t == QLatin1String("date") && v.isString()) {
        QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!d.isValid())
            return std::nullopt;
        return QVariant(d.toUTC());
    }
    if (t == QLatin1String("list") && v.isArray()) {
        QVariantList list;
        for (const QJsonValue& e : v.toArray()) {
            auto d = decodeValue(e);
            if (!d)
                return std::nullopt;
            list << *d;
        }
        return QVariant(list);
    }
    if (t == QLatin1String("dict") && v.isObject()) {
        QVariantMap map;
        const QJsonObject inner = v.toObject();
        for (auto it = inner.begin(); it != inner.end(); ++it) {
            auto d = decodeValue(it.value());
            if (!d)
                return std::nullopt;
            map.insert(it.key(), *d);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

} // namespace

namespace TypedJson {

std::optional<QByteArray> encodeMap(const QVariantMap& map)
{
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto e = encodeValue(it.value());
        if (!e) {
            qCWarning(lcDefaults) << "unsupported settings value under" << it.key();
            continue;
        }
        root.insert(it.key(), *e);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QVariantMap> decodeMap(const QByteArray& bytes, QStringList* skipped)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QVariantMap map;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // A single unreadable value costs that key only, never the whole suite.
        if (auto v = decodeValue(it.value()))
            map.insert(it.key(), *v);
        else if (skipped)
            skipped->append(it.key());
    }
    return map;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // The file's form carries the type: an int and a string "1" differ
    // there, as a double 1.0 and an int 1 do.
    return encodeValue(a) == encodeValue(b);
}

bool sameValues(const QVariantMap& a, const QVariantMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y) {
        if (x.key() != y.key() || !sameValue(x.value(), y.value()))
            return false;
    }
    return true;
}

} // namespace TypedJson

namespace {

constexpr mode_t privateFolder = 0700;
constexpr mode_t privateFile = 0600;

/// Removes the store's lock file when nobody holds it: a leftover of a
/// writer killed during a save. Every live writer holds an flock on it, so
/// a lock we can take is free. A writer that opened the file but has not
/// locked it yet finds its name gone once it has, and makes a new one
/// (WriterLock::take).
void removeUnheldLock(const QString& settingsFile)
{
    const QByteArray lock = QFile::encodeName(settingsFile + QStringLiteral(".lock"));
    const int fd = ::open(lock.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat held {};
    struct stat atPath {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(lock.constData(), &atPath) == 0 && atPath.st_ino == held.st_ino && atPath.st_dev == held.st_dev) {
        qCInfo(lcDefaults) << "removing a settings lock nobody holds:" << settingsFile;
        ::unlink(lock.constData());
    }
    ::close(fd);
}

/// Narrows an existing file or folder of ours to `mode`; others' are left.
void narrow(const QString& path, mode_t mode)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) == 0 && !S_ISLNK(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) != mode && (info.st_mode & 0077) != 0)
        ::chmod(native.constData(), mode);
}

QString unreadableText(const QString& path)
{
    return QStringLiteral("Die Einstellungen in «") + path
        + QStringLiteral("» lassen sich nicht lesen. Quellix arbeitet bis zum Beenden mit vorläufigen "
                         "Einstellungen und schreibt nichts in diese Datei.");
}

QString foreignText(const QString& path)
{
    return QStringLiteral("Die Einstellungen in «") + path
        + QStringLiteral("» gehören einem anderen Benutzer, und Quellix liest sie nicht. Quellix arbeitet bis zum Beenden "
                         "mit den Grundeinstellungen und schreibt nichts in diese Datei.");
}

QString setAsideText(const QString& aside)
{
    return QStringLiteral("Die Einstellungen waren beschädigt und liegen jetzt in «") + aside
        + QStringLiteral("». Quellix beginnt mit den Grundeinstellungen.");
}

QString tooLargeText(const QString& aside, qint64 bytes)
{
    return QStringLiteral("Die Einstellungen waren mit ") + QString::number((bytes + 512 * 1024) / (1024 * 1024))
        + QStringLiteral(" MB zu gross zum Lesen und liegen jetzt in «") + aside
        + QStringLiteral("». Quellix beginnt mit den Grundeinstellungen.");
}

QString skippedText(const QStringList& keys, const QString& copy)
{
    QStringList quoted;
    for (const QString& key : keys.mid(0, 5))
        quoted << QStringLiteral("«") + key + QStringLiteral("»");
    if (keys.size() > 5)
        quoted << QStringLiteral("%1 weitere").arg(keys.size() - 5);
    return (keys.size() == 1 ? QStringLiteral("Die Einstellung ") + quoted.join(QString())
                                   + QStringLiteral(" liess sich nicht lesen und gilt wieder in der Grundeinstellung.")
                             : QStringLiteral("Die Einstellungen ") + quoted.join(QStringLiteral(", "))
                                   + QStringLiteral(" liessen sich nicht lesen und gelten wieder in der Grundeinstellung."))
        + QStringLiteral(" Die Datei, wie sie war, liegt in «") + copy + QStringLiteral("».");
}

/// A copy of the file's bytes under its set-aside name, never over anything
/// there; the name, or nothing when it could not be made.
std::optional<QString> keepCopy(const QString& path, const QByteArray& bytes)
{
    const QString copy = SafeFile::asideName(path, QDateTime::currentDateTimeUtc());
    const QByteArray native = QFile::encodeName(copy);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, privateFile);
    if (fd < 0)
        return std::nullopt;
    const bool written = UnixSocket::writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || !SafeFile::syncFolder(QFileInfo(copy).absolutePath())) {
        ::unlink(native.constData());
        return std::nullopt;
    }
    return copy;
}

/// Stores that are open, for the last write at exit.
QMutex openStoresLock;
QSet<Defaults*>& openStores()
{
    static QSet<Defaults*> stores;
    return stores;
}
bool postRoutineArmed = false;

/// True when every open store's values are on the disk.
bool syncOpenStores()
{
    QList<Defaults*> stores;
    {
        QMutexLocker guard(&openStoresLock);
        stores = openStores().values();
    }
    bool all = true;
    for (Defaults* store : std::as_const(stores))
        all = store->sync() && all;
    return all;
}

void syncAtApplicationEnd()
{
    {
        QMutexLocker guard(&openStoresLock);
        postRoutineArmed = false;
    }
    syncOpenStores();
}

/// Puts a store among those written at the end: at the C library's exit,
/// and at the application's end while Qt is still whole.
void syncAtExit(Defaults* store)
{
    QMutexLocker guard(&openStoresLock);
    openStores().insert(store);
    static const bool atExit = [] { return std::atexit([] { syncOpenStores(); }) == 0; }();
    Q_UNUSED(atExit);
    if (!postRoutineArmed && QCoreApplication::instance()) {
        postRoutineArmed = true;
        qAddPostRoutine(syncAtApplicationEnd);
    }
}

/// Set once the program writes its last settings (syncAll()).
std::atomic<bool> programEnding{false};

void reportWriteFailure(const QString& why)
{
    // At the very end nobody would see a toast any more.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown() || programEnding.load())
        return;
    QMetaObject::invokeMethod(
        app, [why] { SaveReport::attemptSaying(Defaults::saveLabel(), [&why](QString* error) { *error = why; return false; }); },
        Qt::AutoConnection);
}

/// The values of suites whose file is left alone, shared by every instance
/// of the suite in this process, as those of a suite with a file are.
QMutex memorySuitesLock;
QHash<QString, QVariantMap>& memorySuites()
{
    static QHash<QString, QVariantMap> suites;
    return suites;
}

/// What stands at a suite's path: `foreign` is a file (or a link, or the
/// file a link names) of another user, never read, as ssh reads no
/// configuration another user could have written.
enum class Found { nothing, file, other, foreign };

/// Which file a path named when it was read or written: another process's
/// write gives a new one (the rename of an atomic save a new inode).
struct FileId {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;

    static FileId of(const struct stat& st)
    {
        return {true, st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    }
    bool operator==(const FileId&) const = default;
};

/// Opens what stands at the suite's path for reading, but only a regular
/// file (a link to one counts): a FIFO, a device, a folder or a dangling
/// link is never opened, so nothing there can block the start.
Found openExisting(const QString& path, QFile& file, FileId* id = nullptr)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0)
        return errno == ENOENT ? Found::nothing : Found::other;
    struct stat target {};
    if (::stat(native.constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return Found::other;
    // Checked again on the open file: the path may have changed meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Found::other;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Found::other;
    }
    if (link.st_uid != ::geteuid() || opened.st_uid != ::geteuid()) {
        ::close(fd);
        return Found::foreign;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Found::other;
    }
    if (id)
        *id = FileId::of(opened);
    return Found::file;
}

/// The identity of what is at the path now (nothing there: an empty one).
FileId currentId(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? FileId::of(st) : FileId();
}

/// The lock the store's writers share: an flock on "<file>.lock", which is
/// made when missing and goes when released. A file left by a writer that
/// is gone is held by nobody and so taken as it is. Only the lock file that
/// still has its name counts: one removed meanwhile (as a leftover, by
/// another writer's release) is no lock any more.
class WriterLock final {
public:
    explicit WriterLock(const QString& path) : m_path(QFile::encodeName(path + QStringLiteral(".lock"))) {}
    ~WriterLock()
    {
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData());
        ::close(m_fd);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    /// Waits up to `ms` for the lock; the reason when it was not taken.
    std::optional<QString> take(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, privateFile);
            if (fd < 0)
                return SafeFile::reason(errno);
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {};
                struct stat named {};
                if (::fstat(fd, &held) == 0 && ::lstat(m_path.constData(), &named) == 0 && held.st_ino == named.st_ino
                    && held.st_dev == named.st_dev) {
                    m_fd = fd;
                    return std::nullopt;
                }
                ::close(fd);
                continue;
            }
            ::close(fd);
            if (waited.elapsed() > ms)
                return QStringLiteral("die Datei ist von einem anderen Programm gesperrt");
            ::usleep(20'000);
        }
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

/// The suites with a file, shared by every instance in this process.
QMutex fileSuitesLock;
QHash<QString, std::shared_ptr<Defaults::State>>& fileSuites()
{
    static QHash<QString, std::shared_ptr<Defaults::State>> suites;
    return suites;
}

} // namespace

/// One suite's values in this process and what of them the file lacks yet.
struct Defaults::State {
    QMutex lock;
    QVariantMap values;
    /// Keys set or removed here since the last write.
    QSet<QString> changed;
    /// The whole suite replaced here: what only the file holds goes.
    bool replaced = false;
    /// The file as last read or written here, and what it held then.
    FileId seen;
    QVariantMap onDisk;
    bool writePosted = false;

    /// Takes up the file's values (read from `id`), the changes made here
    /// laid over them.
    void absorb(const QVariantMap& fromFile, const FileId& id)
    {
        seen = id;
        onDisk = fromFile;
        if (replaced)
            return;
        QVariantMap merged = fromFile;
        for (const QString& key : std::as_const(changed)) {
            if (values.contains(key))
                merged.insert(key, values.value(key));
            else
                merged.remove(key);
        }
        values = merged;
    }

    /// Writes the suite under the lock the store's writers share, first
    /// taking up what another process wrote since; the reason when it could
    /// not. The file is read only from a descriptor checked to be a regular
    /// file's, never through the path again.
    std::optional<QString> write(const QString& path)
    {
        QMutexLocker guard(&lock);
        writePosted = false;
        if (changed.isEmpty() && !replaced)
            return std::nullopt;
        // The file as this process last read or wrote it, untouched since,
        // already holds every value set: nothing to write, and no lock to
        // take (a settings folder that may not be written stays quiet).
        if (!replaced && TypedJson::sameValues(values, onDisk) && currentId(path) == seen) {
            changed.clear();
            return std::nullopt;
        }
        WriterLock writers(path);
        if (const auto busy = writers.take(5000))
            return busy;
        if (!replaced && currentId(path) != seen) {
            QFile file;
            FileId id;
            const Found found = openExisting(path, file, &id);
            if (found == Found::other)
                return QStringLiteral("an ihrer Stelle liegt keine gewöhnliche Datei");
            if (found == Found::foreign)
                return QStringLiteral("an ihrer Stelle liegt eine Datei eines anderen Benutzers");
            QVariantMap fromFile;
            if (found == Found::file) {
                if (file.size() > Defaults::maxFileBytes)
                    return QStringLiteral("sie ist von aussen zu gross geworden");
                const QByteArray bytes = file.readAll();
                const auto decoded = bytes.trimmed().isEmpty() ? std::optional<QVariantMap>(QVariantMap())
                                                               : TypedJson::decodeMap(bytes);
                if (file.error() != QFileDevice::NoError || !decoded)
                    return QStringLiteral("sie wurde von aussen verändert und lässt sich nicht lesen");
                fromFile = *decoded;
            }
            absorb(fromFile, id);
        }
        // A value set to what the file holds now is no change to write (the
        // settings are set anew at every start, and each write is synced to
        // the disk on the main thread). Compared with the file, never with
        // this process's copy, which knows nothing of another's writes; and
        // compared typed: a value set in another type than the file holds
        // is a change, however alike the two look.
        if (!replaced && TypedJson::sameValues(values, onDisk)) {
            changed.clear();
            return std::nullopt;
        }
        const auto bytes = TypedJson::encodeMap(values);
        QString error;
        if (!bytes || !SafeFile::write(path, *bytes, &error))
            return error;
        changed.clear();
        replaced = false;
        seen = currentId(path);
        onDisk = values;
        return std::nullopt;
    }
};

namespace {

/// Writes the suite and reports a failure; the changes then wait for the
/// next write.
bool writeAndReport(Defaults::State& state, const QString& path, QString* why = nullptr)
{
    const auto failed = state.write(path);
    if (!failed)
        return true;
    qCWarning(lcDefaults) << "settings not written:" << path << *failed;
    reportWriteFailure(*failed);
    if (why)
        *why = *failed;
    return false;
}

/// Writes the suite once the event loop runs after a burst of changes.
void postWrite(const std::shared_ptr<Defaults::State>& state, const QString& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (std::exchange(state->writePosted, true))
        return;
    const std::weak_ptr<Defaults::State> weak = state;
    QMetaObject::invokeMethod(
        app,
        [weak, path] {
            if (const auto alive = weak.lock())
                writeAndReport(*alive, path);
        },
        Qt::QueuedConnection);
}

} // namespace

QString Defaults::directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quellix");
}

QString Defaults::saveLabel() { return QStringLiteral("Die Einstellungsdatei"); }

QString Defaults::standardSuiteName()
{
    // A run on a throw-away data folder (tests, the self test) must not
    // change the user's own settings.
    if (!Paths::isOverridden())
        return QString::fromLatin1(standardSuite);
    return QStringLiteral("ch.tarnwick.quellix.test.") + QFileInfo(Paths::dataDirectory()).fileName();
}

Defaults& Defaults::standard()
{
    static Defaults store(standardSuiteName());
    return store;
}

namespace {

/// Makes the settings folder, private. A folder made here is synced into
/// the one above it: the first save into it is not lost with it. Whatever
/// fails shows at that save.
void makeSettingsFolder(const QString& folder)
{
    if (SafeFile::makeFolders(QFileInfo(folder).absolutePath()) && ::mkdir(QFile::encodeName(folder).constData(), privateFolder) == 0)
        SafeFile::syncFolder(QFileInfo(folder).absolutePath());
    narrow(folder, privateFolder);
}

/// What a store found in its file when it opened.
struct FoundAtStart {
    /// The values of the file as read, for a suite that then lives in memory.
    QVariantMap values;
    /// What the values were read from; nothing when none were.
    FileId from;
    /// The file cannot be used (cannot be opened, moved aside or read, or is
    /// no file at all): the suite lives in memory for this run.
    bool memoryOnly = false;
    /// The file is another user's: not read, the suite starts from nothing.
    bool foreign = false;
};

/// The values of a file that opened: undecodable values are left out (the
/// file as it was is kept first, and the user hears which ones went), a
/// file that does not decode at all is moved aside.
FoundAtStart decodeAtStart(const QString& path, const QByteArray& bytes)
{
    QStringList skipped;
    const bool blank = bytes.trimmed().isEmpty();
    const auto decoded = blank ? std::optional<QVariantMap>(QVariantMap()) : TypedJson::decodeMap(bytes, &skipped);
    FoundAtStart found;
    if (!decoded) {
        if (const auto aside = SafeFile::setAside(path))
            Notices::post(setAsideText(*aside));
        else
            found.memoryOnly = true;
        return found;
    }
    found.values = *decoded;
    if (!skipped.isEmpty()) {
        qCWarning(lcDefaults) << "settings values do not decode:" << skipped;
        if (const auto copy = keepCopy(path, bytes))
            Notices::post(skippedText(skipped, *copy));
        else
            found.memoryOnly = true;
    }
    return found;
}

/// Reads the store's file. What could not be read is never written over: a
/// damaged file is moved aside first; one that cannot be moved, cannot be
/// opened, or is no file at all leaves the suite in memory.
FoundAtStart readAtStart(const QString& path)
{
    QFile existing;
    FileId readFrom;
    const Found found = openExisting(path, existing, &readFrom);
    FoundAtStart result;
    if (found == Found::other) {
        result.memoryOnly = true;
    } else if (found == Found::foreign) {
        result.memoryOnly = true;
        result.foreign = true;
    } else if (found == Found::file) {
        const qint64 size = existing.size();
        if (size > Defaults::maxFileBytes) {
            // Not read at all: far more than settings ever take, and reading
            // it would hold up the start for seconds.
            existing.close();
            if (const auto aside = SafeFile::setAside(path))
                Notices::post(tooLargeText(*aside, size));
            else
                result.memoryOnly = true;
        } else {
            const QByteArray bytes = existing.readAll();
            const bool readFailed = existing.error() != QFileDevice::NoError;
            existing.close();
            if (readFailed)
                result.memoryOnly = true;
            else
                result = decodeAtStart(path, bytes);
        }
    }
    result.from = readFrom;
    if (SafeFile::isProtected(path))
        result.memoryOnly = true;
    if (result.values.isEmpty() && currentId(path) != result.from)
        result.from = FileId();
    return result;
}

} // namespace

Defaults::Defaults(const QString& suiteName)
    : m_suite(suiteName)
{
    makeSettingsFolder(directory());
    const QString path = filePath();
    removeUnheldLock(path);
    SafeFile::removeLeftovers(path);
    const FoundAtStart found = readAtStart(path);
    m_memoryOnly = found.memoryOnly;
    if (m_memoryOnly) {
        // Nothing opens the file again in this run: the values live here.
        Notices::post(found.foreign ? foreignText(path) : unreadableText(path));
        QMutexLocker guard(&memorySuitesLock);
        if (!memorySuites().contains(m_suite))
            memorySuites().insert(m_suite, found.values);
    } else {
        narrow(path, privateFile);
        {
            QMutexLocker guard(&fileSuitesLock);
            std::shared_ptr<State>& slot = fileSuites()[path];
            if (!slot)
                slot = std::make_shared<State>();
            m_state = slot;
        }
        QMutexLocker guard(&m_state->lock);
        m_state->absorb(found.values, found.from);
    }
    syncAtExit(this);
}

Defaults::~Defaults()
{
    {
        QMutexLocker guard(&openStoresLock);
        openStores().remove(this);
    }
    if (m_state)
        sync();
}

bool Defaults::syncAll()
{
    programEnding.store(true);
    return syncOpenStores();
}

bool Defaults::sync()
{
    return sync(nullptr);
}

bool Defaults::sync(QString* why)
{
    if (m_memoryOnly) {
        if (why)
            *why = QStringLiteral("«") + filePath()
                + QStringLiteral("» lässt sich nicht schreiben: sie liess sich beim Start nicht lesen und wird nicht überschrieben");
        return false;
    }
    return writeAndReport(*m_state, filePath(), why);
}

QString Defaults::filePath() const
{
    return directory() + QLatin1Char('/') + m_suite + QStringLiteral(".json");
}

bool Defaults::contains(const QString& key) const
{
    if (m_memoryOnly) {
        QMutexLocker guard(&memorySuitesLock);
        return memorySuites().value(m_suite).contains(key);
    }
    QMutexLocker guard(&m_state->lock);
    return m_state->values.contains(key);
}

QVariant Defaults::object(const QString& key) const
{
    if (m_memoryOnly) {
        QMutexLocker guard(&memorySuitesLock);
        return memorySuites().value(m_suite).value(key);
    }
    QMutexLocker guard(&m_state->lock);
    return m_state->values.value(key);
}

bool Defaults::boolValue(const QString& key) const
{
    const QVariant v = object(key);
    return v.metaType().id() == QMetaType::Bool && v.toBool();
}

qint64 Defaults::integer(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!qIsFinite(d) || d > 9.2e18 || d < -9.2e18)
            return 0;
        return static_cast<qint64>(d);
    }
    default:
        return 0;
    }
}

double Defaults::doubleValue(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toDouble();
    default:
        return 0.0;
    }
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

QStringList Defaults::stringList(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList();
    if (v.metaType().id() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& e : v.toList()) {
            if (e.metaType().id() != QMetaType::QString)
                return {};
            out << e.toString();
        }
        return out;
    }
    return {};
}

std::optional<QByteArray> Defaults::data(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

std::optional<QDateTime> Defaults::date(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    return v.toDateTime();
}

void Defaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    if (m_memoryOnly) {
        QMutexLocker guard(&memorySuitesLock);
        memorySuites()[m_suite].insert(key, value);
        return;
    }
    QMutexLocker guard(&m_state->lock);
    // Set, even to what this process last saw: another may have changed it
    // since. Whether the file needs writing is known only under its lock.
    m_state->values.insert(key, value);
    m_state->changed.insert(key);
    postWrite(m_state, filePath());
}

void Defaults::remove(const QString& key)
{
    if (m_memoryOnly) {
        QMutexLocker guard(&memorySuitesLock);
        memorySuites()[m_suite].remove(key);
        return;
    }
    QMutexLocker guard(&m_state->lock);
    m_state->values.remove(key);
    m_state->changed.insert(key);
    postWrite(m_state, filePath());
}

QVariantMap Defaults::allValues() const
{
    if (m_memoryOnly) {
        QMutexLocker guard(&memorySuitesLock);
        return memorySuites().value(m_suite);
    }
    QMutexLocker guard(&m_state->lock);
    return m_state->values;
}

void Defaults::replaceAll(const QVariantMap& values)
{
    QVariantMap valid;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.value().isValid())
            valid.insert(it.key(), it.value());
    if (m_memoryOnly) {
        QMutexLocker guard(&memorySuitesLock);
        memorySuites()[m_suite] = valid;
        return;
    }
    {
        QMutexLocker guard(&m_state->lock);
        m_state->values = valid;
        m_state->changed.clear();
        m_state->replaced = true;
    }
    sync();
}

void Defaults::removeAll()
{
    if (m_memoryOnly) {
        QMutexLocker guard(&memorySuitesLock);
        memorySuites()[m_suite].clear();
        return;
    }
    QMutexLocker guard(&m_state->lock);
    m_state->values.clear();
    m_state->changed.clear();
    m_state->replaced = false;
    QFile::remove(filePath());
    m_state->seen = FileId();
    m_state->onDisk.clear();
}
