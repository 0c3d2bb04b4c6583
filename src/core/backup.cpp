#include "core/backup.h"

#include "core/defaults.h"
#include "core/paths.h"
#include "core/import_journal.h"
#include "core/prefs.h"
#include "core/prefs_codecs.h"
#include "core/regular_file.h"
#include "core/safe_file.h"
#include "core/zip_archive.h"
#include "kit/count_text.h"
#include "kit/json_codec.h"
#include "kit/json_strings.h"
#include "kit/plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBackup, "ch.tarnwick.quellix.backup")

namespace {

constexpr qint64 manifestLimit = 64 * 1024;
constexpr qint64 totalLimit = 512 * 1024 * 1024;

const QString manifestName = QStringLiteral("manifest.json");
const QString settingsName = QStringLiteral("settings.plist");

std::atomic<bool> restoreLatch{false};

Backup::Failure failed(const QString& detail)
{
    return Backup::Failure{Backup::Failure::Kind::failed, detail};
}

Backup::Failure notABackup()
{
    return Backup::Failure{Backup::Failure::Kind::notABackup, {}};
}

QString quoted(const QString& name)
{
    return QStringLiteral("«") + name + QStringLiteral("»");
}

// The names an archive may restore: plain file names of our own list, never
// a path.
bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")) || QDir::isAbsolutePath(name))
        return false;
    return name == settingsName || Backup::dataFiles().contains(name);
}

// Reads the settings domain as a dictionary; an absent domain is empty.
QVariantMap readDomain(Defaults& defaults, const QString& domain)
{
    if (domain == defaults.suiteName())
        return defaults.allValues();
    Defaults store(domain);
    return store.allValues();
}

bool domainExists(Defaults& defaults, const QString& domain)
{
    if (domain == defaults.suiteName())
        return !defaults.allValues().isEmpty() || QFile::exists(defaults.filePath());
    Defaults store(domain);
    return !store.allValues().isEmpty() || QFile::exists(store.filePath());
}

bool isProgramsOwn(const QString& dataDirectory, const QString& domain)
{
    if (domain == Prefs::suiteName())
        return true;
    const QString ours = QFileInfo(Paths::dataDirectory()).canonicalFilePath();
    const QString theirs = QFileInfo(dataDirectory).canonicalFilePath();
    return !ours.isEmpty() && ours == theirs;
}

QString partName(const QString& file)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("today.json"), QStringLiteral("Aufgaben und Notiz")},
        {QStringLiteral("layouts.json"), QStringLiteral("Fensteranordnungen")},
        {QStringLiteral("snippets.json"), QStringLiteral("Textbausteine")},
        {QStringLiteral("scratchpad.json"), QStringLiteral("Notizblock")},
        {QStringLiteral("quick-tools.json"), QStringLiteral("Schnellwerkzeuge")},
        {QStringLiteral("pinned-clips.json"), QStringLiteral("angeheftete Texte")},
        {QStringLiteral("agent-history.json"), QStringLiteral("Claude-Verlauf")},
        {settingsName, QStringLiteral("Einstellungen")},
    };
    return names.value(file, file);
}

struct TrustKey {
    const char* key;
    const char* label;
    const char* reason;
};

// What each trusted setting decides: the reason the user reads.
constexpr TrustKey trustTable[] = {
    {"app.updateKey", "Update-Schlüssel", "er entscheidet, welchem Programm der Updater traut"},
    {"app.updateFeed", "Update-Quelle", "sie entscheidet, welches Programm der Updater lädt"},
    {"app.autoUpdate", "automatische Updates", "sie entscheiden, ob Quellix ungefragt ein Programm installiert"},
    {"notion.apiBase", "Notion-Adresse", "dorthin geht der Notion-Schlüssel"},
    {"assistant.endpoint", "Adresse des Sprachmodells", "dorthin gehen die Fragen an den Assistenten"},
    {"voice.engine", "Adresse der Spracherkennung", "dorthin geht, was das Mikrofon hört"},
};

// The settings that name a folder or a file on this computer.
constexpr std::pair<const char*, const char*> folderLabels[] = {
    {"downloads.folder", "Download-Ordner"},
    {"dev.project", "Projektordner der Entwicklerleiste"},
    {"appearance.wallNight", "Hintergrundbild für das Nacht-Design"},
    {"appearance.wallPaper", "Hintergrundbild für das Papier-Design"},
};

struct KnownKey {
    const char* key;
    KeyRestore restore;
    StoredType type;
};

#define QUELLIX_BACKUP_PREF(Type, name, Name, key, Codec, fallback, restore) KnownKey{key, KeyRestore::restore, Codec::stored},
#define QUELLIX_BACKUP_FLAG(key, restore) KnownKey{key, KeyRestore::restore, StoredType::flag},
#define QUELLIX_BACKUP_KEY(key, type, restore) KnownKey{key, KeyRestore::restore, StoredType::type},
constexpr KnownKey knownKeyTable[] = {QUELLIX_PREFS(QUELLIX_BACKUP_PREF) QUELLIX_PREFS_MIGRATION_FLAGS(QUELLIX_BACKUP_FLAG)
                                          QUELLIX_SHARED_DOMAIN_KEYS(QUELLIX_BACKUP_KEY)};
constexpr KnownKey knownPrefixTable[] = {QUELLIX_SHARED_DOMAIN_PREFIXES(QUELLIX_BACKUP_KEY)};
#undef QUELLIX_BACKUP_KEY
#undef QUELLIX_BACKUP_FLAG
#undef QUELLIX_BACKUP_PREF

const QHash<QString, const KnownKey*>& knownKeyEntries()
{
    static const QHash<QString, const KnownKey*> entries = [] {
        QHash<QString, const KnownKey*> out;
        for (const KnownKey& k : knownKeyTable)
            out.insert(QString::fromLatin1(k.key), &k);
        return out;
    }();
    return entries;
}

// The declaration of a key: its own, or its per-account prefix's when the
// account is one word of ASCII letters and digits.
const KnownKey* knownEntry(const QString& key)
{
    if (const KnownKey* entry = knownKeyEntries().value(key))
        return entry;
    for (const KnownKey& k : knownPrefixTable) {
        const QLatin1String prefix(k.key);
        const QStringView account = QStringView(key).mid(std::min(key.size(), prefix.size()));
        if (key.startsWith(prefix) && !account.isEmpty()
            && std::all_of(account.begin(), account.end(), [](QChar c) {
                   return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
               }))
            return &k;
    }
    return nullptr;
}

bool isWholeNumber(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::ULongLong || id == QMetaType::UInt;
}

// The archive's value in the form its key is stored in; nothing when it is
// of another type (a switch as the number 0 would read as its default).
std::optional<QVariant> asStoredType(const QVariant& v, StoredType type)
{
    const int id = v.metaType().id();
    switch (type) {
    case StoredType::flag:
        return id == QMetaType::Bool ? std::optional(v) : std::nullopt;
    case StoredType::integer:
        return isWholeNumber(v) ? std::optional(v) : std::nullopt;
    case StoredType::number:
        // A whole number is a number too: the store reads both kinds.
        return isWholeNumber(v) || id == QMetaType::Double ? std::optional(v) : std::nullopt;
    case StoredType::text:
        return id == QMetaType::QString ? std::optional(v) : std::nullopt;
    case StoredType::strings: {
        if (id == QMetaType::QStringList)
            return v;
        if (id != QMetaType::QVariantList)
            return std::nullopt;
        QStringList out;
        for (const QVariant& e : v.toList()) {
            if (e.metaType().id() != QMetaType::QString)
                return std::nullopt;
            out << e.toString();
        }
        return QVariant(out);
    }
    case StoredType::data:
        return id == QMetaType::QByteArray ? std::optional(v) : std::nullopt;
    case StoredType::date:
        return id == QMetaType::QDateTime ? std::optional(v) : std::nullopt;
    case StoredType::dict:
        return id == QMetaType::QVariantMap ? std::optional(v) : std::nullopt;
    }
    return std::nullopt;
}

QString typeName(StoredType type)
{
    switch (type) {
    case StoredType::flag: return QStringLiteral("ein Schalter, ein oder aus");
    case StoredType::integer: return QStringLiteral("eine ganze Zahl");
    case StoredType::number: return QStringLiteral("eine Zahl");
    case StoredType::text: return QStringLiteral("ein Text");
    case StoredType::strings: return QStringLiteral("eine Liste von Texten");
    case StoredType::data: return QStringLiteral("Daten");
    case StoredType::date: return QStringLiteral("ein Zeitpunkt");
    case StoredType::dict: return QStringLiteral("eine Tabelle von Werten");
    }
    return {};
}

QStringList keysOfClass(std::initializer_list<KeyRestore> wanted)
{
    QStringList out;
    for (const KnownKey& k : knownKeyTable) {
        if (std::find(wanted.begin(), wanted.end(), k.restore) != wanted.end())
            out << QString::fromLatin1(k.key);
    }
    return out;
}

const TrustKey* trustEntry(const QString& key)
{
    for (const TrustKey& t : trustTable) {
        if (key == QLatin1String(t.key))
            return &t;
    }
    return nullptr;
}

// A key or path from an archive as the user reads it: one line, not endless.
QString shownText(const QString& text)
{
    QString out;
    for (const QChar c : text.left(120))
        out += c.isPrint() ? c : QChar(u'\uFFFD');
    return text.size() > 120 ? out + QStringLiteral("…") : out;
}

/// True when the path is the folder or lies inside it.
bool within(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(folder);
    return path == base || path.startsWith(base + QLatin1Char('/'));
}

QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

// Why what stands at a data file's place could not be read, in German.
QString unreadable(const RegularFile::Contents& contents)
{
    switch (contents.status) {
    case RegularFile::Status::file:
    case RegularFile::Status::missing: return {};
    case RegularFile::Status::notRegular: return QStringLiteral("an ihrer Stelle liegt keine gewöhnliche Datei");
    case RegularFile::Status::tooLarge: return QStringLiteral("sie ist zu gross");
    case RegularFile::Status::failed: return SafeFile::reason(contents.error);
    }
    return {};
}

// What exports cut short left beside an archive's destination: the pieces
// of earlier versions ("<name>.part-<uuid>", and the archive library's
// temporary "<name>.part-<uuid>.XXXXXX") and the save's own temporary
// ("<name>.quellix-XXXXXX") of any archive. Only regular files of this user
// that no export under way is writing (a minute unchanged).
void removeExportLeftovers(const QString& to)
{
    SafeFile::removeLeftovers(to);
    static const QRegularExpression pieces(QStringLiteral(
        "^.+(\\.part-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(\\.[A-Za-z0-9]{6})?"
        "|\\.(quellixbackup|zip)\\.quellix-[A-Za-z0-9]{6})$"));
    const QString folder = QFileInfo(to).absolutePath();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pieces.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || now - qint64(info.st_mtim.tv_sec) < 60)
            continue;
        if (::unlink(path.constData()) == 0)
            qCInfo(lcBackup) << "removed what an unfinished export left:" << QFile::decodeName(path);
    }
}

} // namespace

namespace Backup {

QString Failure::description() const
{
    if (kind == Kind::notABackup)
        return QStringLiteral("Das ist keine Quellix-Sicherung.");
    return QStringLiteral("Das hat nicht geklappt: ") + detail;
}

QJsonValue Manifest::toJson() const
{
    return QJsonObject{{QStringLiteral("app"), app},
                       {QStringLiteral("format"), format},
                       {QStringLiteral("created"), JsonDate::encode(created)},
                       {QStringLiteral("files"), QJsonArray::fromStringList(files)}};
}

std::optional<Manifest> Manifest::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    auto app = JsonField::required<QString>(o, QStringLiteral("app"));
    auto format = JsonField::required<qint64>(o, QStringLiteral("format"));
    auto created = JsonField::required<QDateTime>(o, QStringLiteral("created"));
    auto files = JsonStrings::decode(o.value(QStringLiteral("files")));
    if (!app || !format || !created || !files)
        return std::nullopt;
    return Manifest{*app, *format, *created, *files};
}

const QStringList& dataFiles()
{
    static const QStringList names{QStringLiteral("today.json"),       QStringLiteral("layouts.json"),
                                   QStringLiteral("snippets.json"),    QStringLiteral("scratchpad.json"),
                                   QStringLiteral("quick-tools.json"), QStringLiteral("pinned-clips.json"),
                                   QStringLiteral("agent-history.json")};
    return names;
}

std::optional<KeyRestore> restoreClass(const QString& key)
{
    if (const KnownKey* entry = knownEntry(key))
        return entry->restore;
    return std::nullopt;
}

std::optional<StoredType> storedType(const QString& key)
{
    if (const KnownKey* entry = knownEntry(key))
        return entry->type;
    return std::nullopt;
}

QString storedKey(const QString& spelling)
{
    return spelling.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QStringList knownKeys()
{
    return keysOfClass({KeyRestore::fromBackup, KeyRestore::writtenFolder, KeyRestore::readFolder,
                        KeyRestore::pictureFile, KeyRestore::thisComputer, KeyRestore::never});
}

const QStringList& skippedKeys()
{
    static const QStringList keys = keysOfClass({KeyRestore::thisComputer});
    return keys;
}

const QStringList& trustKeys()
{
    static const QStringList keys = keysOfClass({KeyRestore::never});
    return keys;
}

const QStringList& folderKeys()
{
    static const QStringList keys = keysOfClass({KeyRestore::writtenFolder, KeyRestore::readFolder, KeyRestore::pictureFile});
    return keys;
}

QString keyLabel(const QString& key)
{
    // Any spelling the store reads as a trusted or folder setting is named as that setting.
    const QString stored = storedKey(key);
    if (const TrustKey* t = trustEntry(stored))
        return QString::fromUtf8(t->label);
    for (const auto& [name, label] : folderLabels) {
        if (stored == QLatin1String(name))
            return QString::fromUtf8(label);
    }
    return quoted(shownText(key));
}

QString unrestorableFolderReason(const QString& path, const QString& dataDirectory)
{
    if (path.isEmpty())
        return {};
    const QString shown = QStringLiteral("«") + path + QStringLiteral("»");
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isDir())
        return shown + QStringLiteral(" gibt es auf diesem Computer nicht");
    const QString real = info.canonicalFilePath();
    const QString home = canonical(QDir::homePath());
    if (real.isEmpty() || real == home || !within(real, home))
        return shown + QStringLiteral(" liegt nicht in einem Ordner des persönlichen Ordners");
    if (within(real, canonical(dataDirectory)) || within(real, canonical(Paths::dataDirectory()))
        || within(real, canonical(keepFolder(dataDirectory))))
        return shown + QStringLiteral(" gehört zum Datenordner von Quellix");
    // Hidden folders hold configuration, autostart entries, shell start
    // files and programs' own data; a bin folder (~/bin comes on PATH once
    // it exists) holds programs.
    const QStringList inside = real.mid(home.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool hidden = std::any_of(inside.begin(), inside.end(), [](const QString& c) { return c.startsWith(QLatin1Char('.')); });
    const bool programs = std::any_of(inside.begin(), inside.end(), [](const QString& c) {
        return c == QLatin1String("bin") || c == QLatin1String("sbin") || c == QLatin1String("libexec");
    });
    QStringList starting;
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                QStandardPaths::ApplicationsLocation})
        starting << QStandardPaths::standardLocations(location);
    for (const QString& entry : QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            starting << entry;
    }
    const bool startsPrograms = std::any_of(starting.begin(), starting.end(), [&real](const QString& f) {
        return within(real, f) || within(real, canonical(f));
    });
    if (hidden || programs || startsPrograms)
        return shown + QStringLiteral(" ist ein Ordner, aus dem Programme starten oder ihre Einstellungen lesen");
    return {};
}

QString ImportResult::summary() const
{
    QStringList lines;
    if (!earlier.isEmpty())
        lines << earlier;
    if (failure) {
        lines << failure->description();
        if (!failureNote.isEmpty())
            lines << failureNote;
    }
    if (!failure && restored == 0) {
        lines << QStringLiteral("Aus der Sicherung liess sich nichts übernehmen; es gilt weiter der bisherige Stand.");
    } else if (!failure || restored > 0) {
        QString text = CountText::of(restored, QStringLiteral("Teil"), QStringLiteral("Teile")) + QStringLiteral(" wiederhergestellt");
        if (!parts.isEmpty())
            text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        lines << text + QLatin1Char('.');
    }
    if (failure)
        return lines.join(QLatin1Char('\n'));
    if (!notRestored.isEmpty()) {
        QStringList named;
        for (const NotRestored& n : notRestored)
            named << partName(n.file) + QStringLiteral(" (") + n.reason + QLatin1Char(')');
        lines << QStringLiteral("Nicht wiederhergestellt: ") + named.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    if (!left.isEmpty()) {
        QStringList named;
        for (const Left& l : left)
            named << keyLabel(l.key) + QStringLiteral(" (") + l.reason + QLatin1Char(')');
        lines << QStringLiteral("Nicht übernommen, es gilt weiter der bisherige Wert: ") + named.join(QStringLiteral("; "))
                + QLatin1Char('.');
    }
    return lines.join(QLatin1Char('\n'));
}

QString keepFolder(const QString& dataDirectory)
{
    const QFileInfo data(QDir::cleanPath(QDir(dataDirectory).absolutePath()));
    return data.absolutePath() + QStringLiteral("/Quellix-vor-Import");
}

QString defaultDomain()
{
    return Prefs::suiteName();
}

bool restoreCompleted() { return restoreLatch.load(); }
void markRestoreCompleted() { restoreLatch.store(true); }
void resetRestoreLatchForTesting() { restoreLatch.store(false); }

std::optional<Failure> exportBackup(const QString& to, const QString& dataDirectory, Defaults& defaults,
                                    const QString& domain)
{
    const QDir data(dataDirectory);
    QList<ZipArchive::Entry> entries;
    QStringList names;
    for (const QString& name : dataFiles()) {
        // Opened once, without waiting: only a regular file is backed up,
        // and a FIFO at its place never holds up the export.
        const RegularFile::Contents file = RegularFile::read(data.filePath(name), ImportJournal::copyLimit);
        if (file.status == RegularFile::Status::missing || file.status == RegularFile::Status::notRegular)
            continue;
        if (!file.ok())
            return failed(quoted(name) + QStringLiteral(" liess sich nicht lesen: ") + unreadable(file));
        entries.append({name, file.bytes});
        names << name;
    }

    QVariantMap settings = readDomain(defaults, domain);
    for (const QString& key : skippedKeys())
        settings.remove(key);
    const auto plist = Plist::write(settings);
    if (!plist)
        return failed(QStringLiteral("Die Einstellungen liessen sich nicht schreiben: ein Wert hat eine Form, die eine "
                                     "Sicherung nicht kennt"));
    entries.append({settingsName, *plist});
    names << settingsName;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Manifest manifest{QStringLiteral("Quellix"), 1, now, names};
    entries.append({manifestName, QJsonDocument(manifest.toJson().toObject()).toJson(QJsonDocument::Compact)});

    // The archive takes the destination's place only once it is complete and
    // on the disk; what an earlier export cut short left beside it goes.
    removeExportLeftovers(to);
    QString why;
    if (!ZipArchive::write(to, entries, now, &why)) {
        qCWarning(lcBackup) << "cannot write archive" << to << why;
        return failed(QStringLiteral("ZIP konnte nicht erstellt werden: ") + why);
    }
    return std::nullopt;
}

namespace {

// Why a folder the program only reads is not taken from an archive; empty when it may be.
QString unreadableFolderReason(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isDir() || info.canonicalFilePath().isEmpty())
        return quoted(shownText(path)) + QStringLiteral(" gibt es auf diesem Computer nicht");
    return {};
}

// Why a picture is not handed to the desktop from an archive; empty when it may be.
QString unusablePictureReason(const QString& path, const QString& dataDirectory)
{
    if (path.isEmpty())
        return {};
    const QString shown = quoted(shownText(path));
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (!info.isAbsolute() || !info.isFile() || real.isEmpty())
        return shown + QStringLiteral(" gibt es auf diesem Computer nicht");
    const QString home = canonical(QDir::homePath());
    const QStringList inside = within(real, home) ? real.mid(home.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)
                                                  : QStringList();
    const bool hidden = std::any_of(inside.begin(), inside.end(), [](const QString& c) { return c.startsWith(QLatin1Char('.')); });
    if (hidden || within(real, canonical(dataDirectory)) || within(real, canonical(Paths::dataDirectory())))
        return shown + QStringLiteral(" liegt in einem privaten Ordner");
    return {};
}

// Why the archive's value of a setting is not taken; empty when it is.
// `stored` is the key the store reads for the archive's spelling.
QString leftReason(const QString& spelling, const QString& stored, const QVariant& value, const QString& dataDirectory)
{
    const std::optional<KeyRestore> restore = Backup::restoreClass(spelling);
    if (!restore) {
        const std::optional<KeyRestore> meant = Backup::restoreClass(stored);
        if (meant == KeyRestore::never)
            return QString::fromUtf8(trustEntry(stored)->reason);
        if (meant)
            return QStringLiteral("anders geschrieben, als Quellix die Einstellung «") + stored + QStringLiteral("» schreibt");
        return QStringLiteral("Quellix kennt sie nicht als Einstellung, die eine Sicherung mitbringen darf");
    }
    const bool text = value.metaType().id() == QMetaType::QString;
    switch (*restore) {
    case KeyRestore::fromBackup:
    case KeyRestore::thisComputer:
        return {};
    case KeyRestore::never:
        // What decides which code runs or where a secret goes is this
        // computer's own: an archive anyone can make never sets it.
        return QString::fromUtf8(trustEntry(spelling)->reason);
    case KeyRestore::writtenFolder:
        return text ? Backup::unrestorableFolderReason(value.toString(), dataDirectory) : QStringLiteral("kein Ordner");
    case KeyRestore::readFolder:
        return text ? unreadableFolderReason(value.toString()) : QStringLiteral("kein Ordner");
    case KeyRestore::pictureFile:
        return text ? unusablePictureReason(value.toString(), dataDirectory) : QStringLiteral("keine Datei");
    }
    return QStringLiteral("Quellix kennt sie nicht als Einstellung, die eine Sicherung mitbringen darf");
}

// The archive's manifest, when it names a Quellix backup of the one format
// this program reads.
std::optional<Manifest> readManifest(const ZipArchive::Reader& zip)
{
    QByteArray bytes;
    if (zip.read(manifestName, manifestLimit, &bytes) != ZipArchive::Reader::Status::ok)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    const auto manifest = parseError.error == QJsonParseError::NoError ? Manifest::fromJson(doc.object()) : std::nullopt;
    if (!manifest || !doc.isObject() || manifest->app != QLatin1String("Quellix") || manifest->format != 1)
        return std::nullopt;
    return manifest;
}

// What of an archive may be restored, read and decoded.
struct Decoded {
    struct Part {
        QString name;
        QByteArray bytes;
    };
    QList<Part> parts;
    std::optional<QVariantMap> settings;
    bool isEmpty() const { return parts.isEmpty() && !settings; }
};

// Reads and decodes every entry the manifest lists, before anything is
// replaced. A part that does not decode lands in `notRestored`; a failure
// means the archive is refused as a whole.
std::optional<Failure> decodeArchive(const ZipArchive::Reader& zip, const Manifest& manifest, const PartReader& reader,
                                     Decoded& decoded, QList<ImportResult::NotRestored>& notRestored)
{
    // What the archive's directory says each entry is: a link or a folder
    // stored under a data file's name is no data file.
    QHash<QString, unsigned> modes;
    if (const auto items = zip.items()) {
        for (const ZipArchive::Reader::Item& item : *items)
            modes.insert(item.name, item.mode);
    }

    QStringList seen;
    qint64 total = 0;
    for (const QString& name : manifest.files) {
        if (!isSafeEntryName(name) || seen.contains(name))
            continue;
        seen << name;
        // Never unpacked past what its store reads at start: more would be
        // set aside there, and a small archive may unpack to gigabytes.
        const qint64 limit = name == settingsName ? Defaults::maxFileBytes : reader.readLimit(name);
        QByteArray bytes;
        const auto status = zip.read(name, limit, &bytes);
        if (status == ZipArchive::Reader::Status::tooLarge) {
            notRestored.append({name, QStringLiteral("zu gross")});
            continue;
        }
        if (status == ZipArchive::Reader::Status::missing)
            continue; // listed but not in the archive: nothing to restore
        if (status != ZipArchive::Reader::Status::ok) {
            notRestored.append({name, QStringLiteral("in der Sicherung beschädigt")});
            continue;
        }
        total += bytes.size();
        if (total > totalLimit)
            return failed(QStringLiteral("Die Sicherung ist zu gross"));
        const unsigned type = modes.value(name) & S_IFMT;
        if (type != 0 && type != S_IFREG) {
            notRestored.append({name, type == S_IFLNK ? QStringLiteral("in der Sicherung ein Verweis, keine Datei")
                                                      : QStringLiteral("in der Sicherung keine Datei")});
            continue;
        }
        if (name == settingsName) {
            decoded.settings = Plist::readDictionary(bytes);
            if (!decoded.settings)
                notRestored.append({name, QStringLiteral("keine lesbare Liste von Einstellungen")});
            continue;
        }
        const QString why = reader.unreadableReason(name, bytes);
        if (!why.isEmpty()) {
            notRestored.append({name, why});
            continue;
        }
        decoded.parts.append(Decoded::Part{name, std::move(bytes)});
    }
    return std::nullopt;
}

// The settings an archive may set, and those it brings but may not.
struct SettingsPlan {
    QVariantMap toSet;
    QList<ImportResult::Left> left;
};

// Judges the archive's settings before anything changes. A setting left out
// is told only where its value differs from this computer's.
SettingsPlan judgeSettings(const QVariantMap& settings, Defaults& defaults, const QString& dataDirectory)
{
    SettingsPlan plan;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const QString& spelling = it.key();
        const QString stored = storedKey(spelling);
        if (restoreClass(spelling) == KeyRestore::thisComputer)
            continue;
        QString why = leftReason(spelling, stored, it.value(), dataDirectory);
        std::optional<QVariant> value = it.value();
        if (why.isEmpty()) {
            // Only in the type the store reads: any other would be written
            // and then read as absent, at every start again.
            const std::optional<StoredType> type = storedType(spelling);
            value = type ? asStoredType(it.value(), *type) : std::nullopt;
            if (!value)
                why = QStringLiteral("in der Sicherung von anderer Art, Quellix erwartet ")
                    + (type ? typeName(*type) : QStringLiteral("etwas anderes"));
        }
        if (why.isEmpty()) {
            plan.toSet.insert(spelling, *value);
            continue;
        }
        if (stored.isEmpty() || !TypedJson::sameValue(defaults.object(stored), it.value()))
            plan.left.append({spelling, why});
    }
    // Told in a fixed order: the trusted settings first, then the folders,
    // then any other.
    const auto rank = [](const ImportResult::Left& l) {
        const QString stored = storedKey(l.key);
        if (const TrustKey* t = trustEntry(stored))
            return qsizetype(t - trustTable);
        const qsizetype trusted = std::size(trustTable);
        if (const qsizetype folder = folderKeys().indexOf(stored); folder >= 0)
            return trusted + folder;
        return trusted + folderKeys().size();
    };
    std::stable_sort(plan.left.begin(), plan.left.end(), [&rank](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return plan;
}

// The state before an import: the keep folder with the checked copies and
// the import's record in it, the settings as they were.
struct KeepCopy {
    QString keep;
    QString older; // the keep folder of an earlier import, aside until this one is done
    ImportJournal::Record record;
    QVariantMap settings;
};

Failure keepFolderFailed(const QString& why)
{
    return failed(QStringLiteral("Der Ordner «Quellix-vor-Import» liess sich nicht anlegen: ") + why);
}

// The staging folder goes, and the copy of `name` is told as failed.
Failure keepFailed(const QString& staging, const QString& name, const QString& why)
{
    QDir(staging).removeRecursively();
    return failed(quoted(name) + QStringLiteral(" liess sich nicht in «Quellix-vor-Import» sichern: ") + why);
}

// Writes one copy into the staging folder; the reason it failed, or empty.
QString keepAt(const QString& staging, const QString& name, const QByteArray& bytes)
{
    QString why;
    return SafeFile::write(staging + QLatin1Char('/') + name, bytes, &why, SafeFile::Links::replaceLink)
        ? QString()
        : SafeFile::reasonIn(why);
}

std::optional<Failure> makeStagingFolder(const QString& keep, const QString& staging)
{
    if (QString why; !SafeFile::makeFolders(QFileInfo(keep).absolutePath(), &why))
        return keepFolderFailed(why);
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0)
        return keepFolderFailed(SafeFile::reason(errno));
    return std::nullopt;
}

// Copies each data file the import replaces and records what stood there:
// nothing, a file, or a link and where it pointed.
std::optional<Failure> keepDataFiles(const QList<Decoded::Part>& parts, const QString& dataDirectory, const QString& staging,
                                     ImportJournal::Record& record)
{
    const QDir data(dataDirectory);
    for (const Decoded::Part& part : parts) {
        const QString target = data.filePath(part.name);
        ImportJournal::Part before{part.name, false, {}};
        struct stat found {};
        if (::lstat(QFile::encodeName(target).constData(), &found) != 0) {
            if (errno != ENOENT)
                return keepFailed(staging, part.name, SafeFile::reason(errno));
            record.parts.append(before);
            continue;
        }
        before.existed = true;
        if (S_ISLNK(found.st_mode))
            before.link = ImportJournal::linkTarget(target);
        // Opened once, without waiting: a FIFO there is never read.
        const RegularFile::Contents current = RegularFile::read(target, ImportJournal::copyLimit);
        // A link to nothing has nothing to copy; its name goes back.
        if (!current.ok() && !(S_ISLNK(found.st_mode) && current.status == RegularFile::Status::missing)) {
            const QString why = unreadable(current);
            return keepFailed(staging, part.name, why.isEmpty() ? QStringLiteral("sie ist verschwunden") : why);
        }
        if (current.ok()) {
            if (const QString why = keepAt(staging, part.name, current.bytes); !why.isEmpty())
                return keepFailed(staging, part.name, why);
        }
        record.parts.append(before);
    }
    return std::nullopt;
}

// Records the keys the import sets and keeps the settings as they are,
// copied when the domain exists.
std::optional<Failure> keepSettings(const SettingsPlan& plan, Defaults& defaults, const QString& domain, const QString& staging,
                                    KeepCopy& copy)
{
    copy.record.settings = true;
    copy.record.keys = plan.toSet.keys();
    copy.settings = readDomain(defaults, domain);
    if (!domainExists(defaults, domain))
        return std::nullopt;
    const auto plist = Plist::write(copy.settings);
    if (!plist)
        return keepFailed(staging, settingsName, QStringLiteral("sie lassen sich nicht als Liste schreiben"));
    if (const QString why = keepAt(staging, settingsName, *plist); !why.isEmpty())
        return keepFailed(staging, settingsName, why);
    copy.record.settingsKept = true;
    return std::nullopt;
}

// The checked copies become the keep folder, the record in it; an older
// one waits aside until this import is done.
std::optional<Failure> installKeepFolder(const QString& staging, KeepCopy& copy)
{
    const QString parent = QFileInfo(copy.keep).absolutePath();
    const QByteArray keep = QFile::encodeName(copy.keep);
    struct stat earlier {};
    if (::lstat(keep.constData(), &earlier) == 0) {
        copy.older = ImportJournal::olderFolder(copy.keep);
        copy.record.older = QFileInfo(copy.older).fileName();
    }
    const auto folderFailed = [&staging](const QString& why) {
        QDir(staging).removeRecursively();
        return keepFolderFailed(why);
    };
    if (const QString why = keepAt(staging, QFileInfo(ImportJournal::path(staging)).fileName(), copy.record.encode());
        !why.isEmpty())
        return folderFailed(why);
    if (!copy.older.isEmpty() && std::rename(keep.constData(), QFile::encodeName(copy.older).constData()) != 0)
        return folderFailed(SafeFile::reason(errno));
    if (std::rename(QFile::encodeName(staging).constData(), keep.constData()) != 0) {
        const int saved = errno;
        if (!copy.older.isEmpty())
            std::rename(QFile::encodeName(copy.older).constData(), keep.constData());
        return folderFailed(SafeFile::reason(saved));
    }
    // Nothing is replaced before the record is on the disk.
    if (QString why; !SafeFile::syncFolder(parent, &why)) {
        ImportJournal::discard(copy.record, copy.keep);
        return keepFolderFailed(why);
    }
    return std::nullopt;
}

// Copies what the import replaces into a fresh folder, each copy checked,
// with the import's record, and makes that folder the keep folder. On
// failure nothing has changed.
std::optional<Failure> keepCurrent(const Decoded& decoded, const SettingsPlan& plan, const QString& dataDirectory,
                                   Defaults& defaults, const QString& domain, KeepCopy& copy)
{
    copy.keep = keepFolder(dataDirectory);
    const QString staging = ImportJournal::stagingFolder(copy.keep);
    if (const auto failure = makeStagingFolder(copy.keep, staging))
        return failure;
    if (const auto failure = keepDataFiles(decoded.parts, dataDirectory, staging, copy.record))
        return failure;
    if (decoded.settings) {
        if (const auto failure = keepSettings(plan, defaults, domain, staging, copy))
            return failure;
    }
    return installKeepFolder(staging, copy);
}

// Writes the archive's data files in order.
std::optional<QString> writeDataFiles(const QList<Decoded::Part>& parts, const QString& dataDirectory)
{
    const QDir data(dataDirectory);
    if (!parts.isEmpty() && !data.exists()) {
        if (QString why; !SafeFile::makeFolders(dataDirectory, &why))
            return QStringLiteral("Der Datenordner liess sich nicht anlegen: ") + why;
        QFile::setPermissions(dataDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    for (const Decoded::Part& part : parts) {
        // A link found in the data folder is replaced itself: the archive's
        // bytes never reach wherever it points.
        QString why;
        if (!SafeFile::write(data.filePath(part.name), part.bytes, &why, SafeFile::Links::replaceLink))
            return quoted(part.name) + QStringLiteral(" liess sich nicht wiederherstellen: ") + SafeFile::reasonIn(why);
    }
    return std::nullopt;
}

// Applies the judged settings and saves them at once; when the save fails
// the values from before are set and saved again, and `why` tells why.
bool applySettings(const QVariantMap& toSet, const QVariantMap& before, Defaults& defaults, QString* why)
{
    for (auto it = toSet.cbegin(); it != toSet.cend(); ++it)
        defaults.set(it.key(), it.value());
    if (defaults.sync(why))
        return true;
    for (auto it = toSet.cbegin(); it != toSet.cend(); ++it)
        defaults.set(it.key(), before.value(it.key()));
    defaults.sync();
    return false;
}

// Puts back every data file that differs from its copy and reports the
// failure. When all went back, the keep folder goes, with the record, and
// that of an earlier import is in its place again; otherwise both stay, and
// the next start tries again.
// `settings` is the store whose settings go back too; none when they are
// back already (applySettings put them back itself) or were not touched.
ImportResult rollBack(const KeepCopy& copy, const QString& dataDirectory, Defaults* settings, const QString& failure,
                      ImportResult result)
{
    const ImportJournal::PutBack back = ImportJournal::putBack(copy.record, copy.keep, dataDirectory, settings);
    result.failure = failed(failure);
    result.restored = 0;
    result.parts.clear();
    if (back.complete()) {
        ImportJournal::discard(copy.record, copy.keep);
        result.failureNote = QStringLiteral("Es gilt weiter der bisherige Stand.");
    } else {
        // The record keeps only what did not go back, as it stands now: the
        // next start never puts an old copy over what is saved meanwhile.
        ImportJournal::Record left = copy.record;
        ImportJournal::narrow(left, copy.keep, dataDirectory, back.failed);
        result.failureNote = back.notBack.join(QStringLiteral(", "))
            + QStringLiteral(" liess sich nicht zurücklegen; der bisherige Stand liegt in «Quellix-vor-Import». "
                             "Quellix versucht es beim nächsten Start wieder, solange bis dahin nichts anderes dort "
                             "gespeichert ist.");
    }
    return result;
}

} // namespace

QString finishInterruptedImport(const QString& dataDirectory, Defaults& defaults)
{
    return ImportJournal::finishInterrupted(dataDirectory, defaults).told;
}

ImportResult importBackup(const QString& from, const QString& dataDirectory, Defaults& defaults,
                          const QString& domain, const PartReader& reader)
{
    ImportResult result;
    // An import cut short before this one is undone first: its keep folder
    // holds the only copy of what stood before it.
    const ImportJournal::Finished earlier = ImportJournal::finishInterrupted(dataDirectory, defaults);
    result.earlier = earlier.told;
    if (!earlier.settled) {
        result.failure = failed(QStringLiteral("Ein früherer Import ist nicht abgeschlossen"));
        return result;
    }

    const ZipArchive::Reader zip(from);
    const std::optional<Manifest> manifest = zip.isOpen() ? readManifest(zip) : std::nullopt;
    if (!manifest) {
        result.failure = notABackup();
        return result;
    }

    Decoded decoded;
    if (const auto failure = decodeArchive(zip, *manifest, reader, decoded, result.notRestored)) {
        result.failure = failure;
        return result;
    }
    // Nothing to restore leaves everything as it is, the keep folder too: it
    // may hold the only copy of the state before an earlier import.
    if (decoded.isEmpty())
        return result;
    const SettingsPlan plan = decoded.settings ? judgeSettings(*decoded.settings, defaults, dataDirectory) : SettingsPlan{};

    // 1. What this import replaces is copied and checked, and the import
    // recorded, before anything is replaced.
    KeepCopy copy;
    if (const auto failure = keepCurrent(decoded, plan, dataDirectory, defaults, domain, copy)) {
        result.failure = failure;
        result.failureNote = QStringLiteral("Es gilt weiter der bisherige Stand.");
        return result;
    }

    // Any failure from here puts back what was there.
    // 2. The data files.
    if (const auto failure = writeDataFiles(decoded.parts, dataDirectory))
        return rollBack(copy, dataDirectory, nullptr, *failure, std::move(result));
    result.restored = int(decoded.parts.size());
    for (const Decoded::Part& part : std::as_const(decoded.parts))
        result.parts << partName(part.name);

    // 3. Only now the settings, saved at once.
    if (decoded.settings) {
        if (QString why; !applySettings(plan.toSet, copy.settings, defaults, &why))
            return rollBack(copy, dataDirectory, nullptr,
                            QStringLiteral("Die Einstellungen liessen sich nicht speichern: ") + SafeFile::reasonIn(why),
                            std::move(result));
        // A part counts once it brought something: settings all refused
        // restored nothing, and nothing restored asks for no new start.
        if (!plan.toSet.isEmpty()) {
            ++result.restored;
            result.parts << partName(settingsName);
        }
        result.left = plan.left;
    }

    // 4. Done once the record is gone.
    if (::unlink(QFile::encodeName(ImportJournal::path(copy.keep)).constData()) != 0) {
        const QString why = SafeFile::reason(errno);
        return rollBack(copy, dataDirectory, &defaults, QStringLiteral("Der Import liess sich nicht abschliessen: ") + why,
                        std::move(result));
    }
    if (QString why; !SafeFile::syncFolder(copy.keep, &why))
        qCWarning(lcBackup) << "keep folder not synced after the import:" << why;
    if (!copy.older.isEmpty())
        ImportJournal::removeFolder(copy.older);
    if (isProgramsOwn(dataDirectory, domain) && result.restored > 0)
        markRestoreCompleted();
    return result;
}

} // namespace Backup
