#include "core/backup.h"

#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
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
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcBackup, "ch.tarnwick.quellix.backup")

namespace {

constexpr qint64 manifestLimit = 64 * 1024;
constexpr qint64 settingsLimit = 16 * 1024 * 1024;
constexpr qint64 dataFileLimit = 128 * 1024 * 1024;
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
        return defaults.dictionaryRepresentation();
    Defaults store(domain);
    return store.dictionaryRepresentation();
}

bool domainExists(Defaults& defaults, const QString& domain)
{
    if (domain == defaults.suiteName())
        return !defaults.dictionaryRepresentation().isEmpty() || QFile::exists(defaults.filePath());
    Defaults store(domain);
    return !store.dictionaryRepresentation().isEmpty() || QFile::exists(store.filePath());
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
};

#define QUELLIX_BACKUP_PREF(Type, name, Name, key, Codec, fallback, restore) KnownKey{key, KeyRestore::restore},
#define QUELLIX_BACKUP_KEY(key, restore) KnownKey{key, KeyRestore::restore},
constexpr KnownKey knownKeyTable[] = {QUELLIX_PREFS(QUELLIX_BACKUP_PREF) QUELLIX_PREFS_MIGRATION_FLAGS(QUELLIX_BACKUP_KEY)
                                          QUELLIX_SHARED_DOMAIN_KEYS(QUELLIX_BACKUP_KEY)};
constexpr KnownKey knownPrefixTable[] = {QUELLIX_SHARED_DOMAIN_PREFIXES(QUELLIX_BACKUP_KEY)};
#undef QUELLIX_BACKUP_KEY
#undef QUELLIX_BACKUP_PREF

const QHash<QString, KeyRestore>& knownKeyClasses()
{
    static const QHash<QString, KeyRestore> classes = [] {
        QHash<QString, KeyRestore> out;
        for (const KnownKey& k : knownKeyTable)
            out.insert(QString::fromLatin1(k.key), k.restore);
        return out;
    }();
    return classes;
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
    const auto it = knownKeyClasses().constFind(key);
    if (it != knownKeyClasses().cend())
        return *it;
    // A key kept once per account: a declared prefix and the account's name,
    // one word of ASCII letters and digits.
    for (const KnownKey& k : knownPrefixTable) {
        const QLatin1String prefix(k.key);
        const QStringView account = QStringView(key).mid(std::min(key.size(), prefix.size()));
        if (key.startsWith(prefix) && !account.isEmpty()
            && std::all_of(account.begin(), account.end(), [](QChar c) {
                   return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
               }))
            return k.restore;
    }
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
    if (failure) {
        lines << failure->description();
        if (!failureNote.isEmpty())
            lines << failureNote;
    }
    if (!failure || restored > 0) {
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
        const QString path = data.filePath(name);
        if (!QFileInfo(path).isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failed(quoted(name) + QStringLiteral(" liess sich nicht lesen"));
        entries.append({name, file.readAll()});
        if (file.error() != QFileDevice::NoError)
            return failed(quoted(name) + QStringLiteral(" liess sich nicht lesen"));
        names << name;
    }

    QVariantMap settings = readDomain(defaults, domain);
    for (const QString& key : skippedKeys())
        settings.remove(key);
    const auto plist = Plist::write(settings);
    if (!plist)
        return failed(QStringLiteral("Die Einstellungen liessen sich nicht schreiben"));
    entries.append({settingsName, *plist});
    names << settingsName;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Manifest manifest{QStringLiteral("Quellix"), 1, now, names};
    entries.append({manifestName, QJsonDocument(manifest.toJson().toObject()).toJson(QJsonDocument::Compact)});

    // The archive grows in a file of its own beside the destination and takes
    // the destination's place only when it is complete.
    const QString part = to + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Failure zipFailed = failed(QStringLiteral("ZIP konnte nicht erstellt werden"));
    if (!ZipArchive::write(part, entries, now)) {
        qCWarning(lcBackup) << "cannot write archive" << part;
        return zipFailed;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(part);
        return zipFailed;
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

// What stood at a data file's place before the import, to put back.
struct Previous {
    QString name;
    bool existed = false;
    std::optional<QByteArray> bytes;  // the file's content, or a link target's
    QString linkTarget;               // when a link stood there
};

// Puts one file back as it was; the reason in German when that failed.
QString putBack(const QString& target, const Previous& previous)
{
    if (!previous.linkTarget.isEmpty()) {
        QFile::remove(target);
        return QFile::link(previous.linkTarget, target) ? QString() : QStringLiteral("der Verweis liess sich nicht wiederherstellen");
    }
    if (!previous.existed) {
        return !QFileInfo::exists(target) || QFile::remove(target) ? QString()
                                                                   : QStringLiteral("die neue Datei liess sich nicht entfernen");
    }
    QString why;
    return SafeFile::write(target, previous.bytes.value_or(QByteArray()), &why, SafeFile::Links::replaceLink) ? QString() : why;
}

void removeFolderOrLink(const QString& path)
{
    // A link standing there goes itself; its target is not ours to empty.
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        QFile::remove(path);
    else if (info.isDir())
        QDir(path).removeRecursively();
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
        const qint64 limit = name == settingsName ? settingsLimit : dataFileLimit;
        QByteArray bytes;
        const auto status = zip.read(name, limit, &bytes);
        if (status == ZipArchive::Reader::Status::tooLarge)
            return failed(quoted(name) + QStringLiteral(" ist zu gross"));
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
        const QString why = leftReason(spelling, stored, it.value(), dataDirectory);
        if (why.isEmpty()) {
            plan.toSet.insert(spelling, it.value());
            continue;
        }
        if (stored.isEmpty() || defaults.object(stored) != it.value())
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

// The state before an import: what stood at each data file's place, the
// settings as they were, and where the checked copies of both are kept.
struct KeepCopy {
    QString keep;
    QString older; // the keep folder of an earlier import, aside until this one succeeded
    QList<Previous> previous;
    QVariantMap settings;
};

// Copies what the import replaces into a fresh folder, each copy checked,
// and makes that folder the keep folder. On failure nothing has changed.
std::optional<Failure> keepCurrent(const Decoded& decoded, const QString& dataDirectory, Defaults& defaults,
                                   const QString& domain, KeepCopy& copy)
{
    copy.keep = keepFolder(dataDirectory);
    const QString staging = copy.keep + QStringLiteral(".neu-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(QFileInfo(copy.keep).absolutePath());
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0)
        return failed(QStringLiteral("Der Ordner «Quellix-vor-Import» liess sich nicht anlegen"));
    const auto keepFailed = [&staging](const QString& name, const QString& why) {
        QDir(staging).removeRecursively();
        return failed(quoted(name) + QStringLiteral(" liess sich nicht in «Quellix-vor-Import» sichern")
                      + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    };
    const QDir data(dataDirectory);
    for (const Decoded::Part& part : decoded.parts) {
        const QString target = data.filePath(part.name);
        const QFileInfo current(target);
        Previous before{part.name, current.exists() || current.isSymLink(), std::nullopt, {}};
        if (current.isSymLink())
            before.linkTarget = current.symLinkTarget();
        if (current.exists()) {
            QFile file(target);
            const bool read = current.isFile() && file.open(QIODevice::ReadOnly);
            const QByteArray bytes = read ? file.readAll() : QByteArray();
            if (!read || file.error() != QFileDevice::NoError)
                return keepFailed(part.name, QStringLiteral("sie liess sich nicht lesen"));
            QString why;
            if (!SafeFile::write(staging + QLatin1Char('/') + part.name, bytes, &why, SafeFile::Links::replaceLink))
                return keepFailed(part.name, why);
            before.bytes = bytes;
        }
        copy.previous.append(before);
    }
    if (decoded.settings) {
        copy.settings = readDomain(defaults, domain);
        if (domainExists(defaults, domain)) {
            const auto plist = Plist::write(copy.settings);
            QString why;
            if (!plist)
                return keepFailed(settingsName, QStringLiteral("sie lassen sich nicht als Liste schreiben"));
            if (!SafeFile::write(staging + QLatin1Char('/') + settingsName, *plist, &why, SafeFile::Links::replaceLink))
                return keepFailed(settingsName, why);
        }
    }

    // The checked copies become the keep folder; an older one waits aside
    // until this import has succeeded.
    if (QFileInfo(copy.keep).exists() || QFileInfo(copy.keep).isSymLink()) {
        copy.older = copy.keep + QStringLiteral(".alt-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (std::rename(QFile::encodeName(copy.keep).constData(), QFile::encodeName(copy.older).constData()) != 0)
            return keepFailed(QStringLiteral("Quellix-vor-Import"), QStringLiteral("der Ordner liess sich nicht ersetzen"));
    }
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(copy.keep).constData()) != 0) {
        if (!copy.older.isEmpty())
            std::rename(QFile::encodeName(copy.older).constData(), QFile::encodeName(copy.keep).constData());
        return keepFailed(QStringLiteral("Quellix-vor-Import"), QStringLiteral("der Ordner liess sich nicht anlegen"));
    }
    return std::nullopt;
}

// Writes the archive's data files in order. `written` counts those replaced:
// a failed write leaves its file as it was, so only those go back.
std::optional<QString> writeDataFiles(const QList<Decoded::Part>& parts, const QString& dataDirectory, int& written)
{
    const QDir data(dataDirectory);
    if (!parts.isEmpty() && !data.exists()) {
        if (!QDir().mkpath(dataDirectory))
            return QStringLiteral("Der Datenordner liess sich nicht anlegen");
        QFile::setPermissions(dataDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    for (const Decoded::Part& part : parts) {
        // A link found in the data folder is replaced itself: the archive's
        // bytes never reach wherever it points.
        QString why;
        if (!SafeFile::write(data.filePath(part.name), part.bytes, &why, SafeFile::Links::replaceLink))
            return quoted(part.name) + QStringLiteral(" liess sich nicht wiederherstellen")
                + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        ++written;
    }
    return std::nullopt;
}

// Applies the judged settings and saves them at once; when the save fails
// the values from before are set and saved again.
bool applySettings(const QVariantMap& toSet, const QVariantMap& before, Defaults& defaults)
{
    for (auto it = toSet.cbegin(); it != toSet.cend(); ++it)
        defaults.set(it.key(), it.value());
    if (defaults.sync())
        return true;
    for (auto it = toSet.cbegin(); it != toSet.cend(); ++it)
        defaults.set(it.key(), before.value(it.key()));
    defaults.sync();
    return false;
}

// Puts back the first `written` data files and reports the failure. When all
// went back, the keep folder of an earlier import is in its place again;
// otherwise this import's keep folder stays and the user reads where.
ImportResult rollBack(const KeepCopy& copy, int written, const QString& dataDirectory, const QString& failure,
                      ImportResult result)
{
    const QDir data(dataDirectory);
    QStringList notBack;
    for (int i = 0; i < written; ++i) {
        if (!putBack(data.filePath(copy.previous.at(i).name), copy.previous.at(i)).isEmpty())
            notBack << quoted(copy.previous.at(i).name);
    }
    result.failure = failed(failure);
    result.restored = 0;
    result.parts.clear();
    if (notBack.isEmpty()) {
        removeFolderOrLink(copy.keep);
        if (!copy.older.isEmpty())
            std::rename(QFile::encodeName(copy.older).constData(), QFile::encodeName(copy.keep).constData());
        result.failureNote = QStringLiteral("Es gilt weiter der bisherige Stand.");
    } else {
        if (!copy.older.isEmpty())
            removeFolderOrLink(copy.older);
        result.failureNote = notBack.join(QStringLiteral(", "))
            + QStringLiteral(" liess sich nicht zurücklegen; der bisherige Stand liegt in «Quellix-vor-Import».");
    }
    return result;
}

} // namespace

ImportResult importBackup(const QString& from, const QString& dataDirectory, Defaults& defaults,
                          const QString& domain, const PartReader& reader)
{
    ImportResult result;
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

    // 1. What this import replaces is copied and checked before anything is
    // replaced.
    KeepCopy copy;
    if (const auto failure = keepCurrent(decoded, dataDirectory, defaults, domain, copy)) {
        result.failure = failure;
        result.failureNote = QStringLiteral("Es gilt weiter der bisherige Stand.");
        return result;
    }

    // Any failure from here puts back what was there.
    // 2. The data files.
    int written = 0;
    if (const auto failure = writeDataFiles(decoded.parts, dataDirectory, written))
        return rollBack(copy, written, dataDirectory, *failure, std::move(result));
    result.restored = int(decoded.parts.size());
    for (const Decoded::Part& part : std::as_const(decoded.parts))
        result.parts << partName(part.name);

    // 3. Only now the settings, saved at once.
    if (decoded.settings) {
        if (!applySettings(plan.toSet, copy.settings, defaults))
            return rollBack(copy, written, dataDirectory, QStringLiteral("Die Einstellungen liessen sich nicht speichern"),
                            std::move(result));
        ++result.restored;
        result.parts << partName(settingsName);
        result.left = plan.left;
    }

    if (!copy.older.isEmpty())
        removeFolderOrLink(copy.older);
    if (isProgramsOwn(dataDirectory, domain) && result.restored > 0)
        markRestoreCompleted();
    return result;
}

} // namespace Backup
