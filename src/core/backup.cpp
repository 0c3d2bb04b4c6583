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

QString folderLabel(const QString& key)
{
    if (key == QLatin1String("downloads.folder"))
        return QStringLiteral("Download-Ordner");
    return key;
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

const QStringList& skippedKeys()
{
    static const QStringList keys{QStringLiteral("launchAtLogin.configured"), QStringLiteral("onboarded"),
                                  QStringLiteral("setup.step"), QStringLiteral("setup.selection")};
    return keys;
}

const QStringList& trustKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const TrustKey& t : trustTable)
            out << QString::fromLatin1(t.key);
        return out;
    }();
    return keys;
}

const QStringList& folderKeys()
{
    static const QStringList keys{QStringLiteral("downloads.folder")};
    return keys;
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
    QString text = CountText::of(restored, QStringLiteral("Teil"), QStringLiteral("Teile")) + QStringLiteral(" wiederhergestellt");
    if (!parts.isEmpty())
        text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    text += QLatin1Char('.');
    if (left.isEmpty())
        return text;
    QStringList lines;
    for (const Left& l : left) {
        QString label = folderLabel(l.key);
        for (const TrustKey& t : trustTable) {
            if (l.key == QLatin1String(t.key))
                label = QString::fromUtf8(t.label);
        }
        lines << label + QStringLiteral(" (") + l.reason + QLatin1Char(')');
    }
    return text + QStringLiteral(" Nicht übernommen, es gilt weiter der bisherige Wert: ") + lines.join(QStringLiteral("; "))
        + QLatin1Char('.');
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

ImportResult importBackup(const QString& from, const QString& dataDirectory, Defaults& defaults,
                          const QString& domain)
{
    ImportResult result;
    const ZipArchive::Reader zip(from);
    if (!zip.isOpen()) {
        result.failure = notABackup();
        return result;
    }

    QByteArray manifestBytes;
    if (zip.read(manifestName, manifestLimit, &manifestBytes) != ZipArchive::Reader::Status::ok) {
        result.failure = notABackup();
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(manifestBytes, &parseError);
    const auto manifest = parseError.error == QJsonParseError::NoError ? Manifest::fromJson(doc.object()) : std::nullopt;
    if (!manifest || !doc.isObject() || manifest->app != QLatin1String("Quellix") || manifest->format != 1) {
        result.failure = notABackup();
        return result;
    }

    // Everything restorable is read and checked before anything is replaced.
    struct Part {
        QString name;
        QByteArray bytes;
    };
    QList<Part> parts;
    std::optional<QVariantMap> settings;
    QStringList seen;
    qint64 total = 0;
    for (const QString& name : manifest->files) {
        if (!isSafeEntryName(name) || seen.contains(name))
            continue;
        seen << name;
        const qint64 limit = name == settingsName ? settingsLimit : dataFileLimit;
        QByteArray bytes;
        const auto status = zip.read(name, limit, &bytes);
        if (status == ZipArchive::Reader::Status::tooLarge) {
            result.failure = failed(quoted(name) + QStringLiteral(" ist zu gross"));
            return result;
        }
        if (status != ZipArchive::Reader::Status::ok)
            continue; // listed but not in the archive: nothing to restore
        total += bytes.size();
        if (total > totalLimit) {
            result.failure = failed(QStringLiteral("Die Sicherung ist zu gross"));
            return result;
        }
        if (name == settingsName) {
            // Settings that are no dictionary are ignored.
            settings = Plist::readDictionary(bytes);
            continue;
        }
        parts.append(Part{name, std::move(bytes)});
    }
    // Nothing to restore leaves everything as it is, the keep folder too: it
    // may hold the only copy of the state before an earlier import.
    if (parts.isEmpty() && !settings)
        return result;

    // What this import replaces goes to a fresh folder first; it becomes the
    // keep folder only when the import restored something.
    const QString keep = keepFolder(dataDirectory);
    const QString staging = keep + QStringLiteral(".neu-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(QFileInfo(keep).absolutePath());
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0) {
        result.failure = failed(QStringLiteral("Der Ordner «Quellix-vor-Import» liess sich nicht anlegen"));
        return result;
    }
    auto keepCopy = [&](const QString& name, const QByteArray& bytes) {
        return SafeFile::write(staging + QLatin1Char('/') + name, bytes, nullptr, SafeFile::Links::replaceLink);
    };

    const bool own = isProgramsOwn(dataDirectory, domain);
    const QDir data(dataDirectory);
    for (const Part& part : std::as_const(parts)) {
        const QString target = data.filePath(part.name);
        const QFileInfo current(target);
        if (current.exists()) {
            QFile file(target);
            const bool read = current.isFile() && file.open(QIODevice::ReadOnly);
            const QByteArray bytes = read ? file.readAll() : QByteArray();
            if (!read || file.error() != QFileDevice::NoError || !keepCopy(part.name, bytes)) {
                result.failure = failed(quoted(part.name) + QStringLiteral(" liess sich nicht beiseitelegen"));
                break;
            }
        }
        if (!data.exists()) {
            if (!QDir().mkpath(dataDirectory)) {
                result.failure = failed(QStringLiteral("Der Datenordner liess sich nicht anlegen"));
                break;
            }
            QFile::setPermissions(dataDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // A link found in the data folder is replaced itself: the archive's
        // bytes never reach wherever it points.
        if (!SafeFile::write(target, part.bytes, nullptr, SafeFile::Links::replaceLink)) {
            result.failure = failed(quoted(part.name) + QStringLiteral(" liess sich nicht wiederherstellen"));
            break;
        }
        ++result.restored;
        result.parts << partName(part.name);
    }

    if (!result.failure && settings) {
        bool keepable = true;
        if (domainExists(defaults, domain)) {
            const auto current = Plist::write(readDomain(defaults, domain));
            keepable = current && keepCopy(settingsName, *current);
        }
        if (keepable) {
            QList<ImportResult::Left> left;
            for (auto it = settings->begin(); it != settings->end(); ++it) {
                const QString& key = it.key();
                if (skippedKeys().contains(key))
                    continue;
                const bool differs = defaults.object(key) != it.value();
                if (trustKeys().contains(key)) {
                    // What decides which code runs or where a secret goes is
                    // this computer's own: an archive anyone can make never sets it.
                    if (differs) {
                        for (const TrustKey& t : trustTable) {
                            if (key == QLatin1String(t.key))
                                left.append({key, QString::fromUtf8(t.reason)});
                        }
                    }
                    continue;
                }
                if (folderKeys().contains(key)) {
                    const QString why = it.value().metaType().id() == QMetaType::QString
                        ? unrestorableFolderReason(it.value().toString(), dataDirectory)
                        : QStringLiteral("kein Ordner");
                    if (!why.isEmpty()) {
                        if (differs)
                            left.append({key, why});
                        continue;
                    }
                }
                defaults.set(key, it.value());
            }
            // Told in a fixed order: the trusted settings first, then the folders.
            const auto rank = [](const ImportResult::Left& l) {
                const qsizetype trusted = trustKeys().indexOf(l.key);
                return trusted >= 0 ? trusted : trustKeys().size() + folderKeys().indexOf(l.key);
            };
            std::stable_sort(left.begin(), left.end(), [&rank](const auto& a, const auto& b) { return rank(a) < rank(b); });
            if (defaults.sync()) {
                ++result.restored;
                result.parts << partName(settingsName);
                result.left = left;
            }
        } else {
            // The settings in use could not be kept: they are not replaced,
            // and the import says so.
            result.failure = failed(quoted(settingsName) + QStringLiteral(" liess sich nicht beiseitelegen"));
        }
    }

    if (result.restored > 0) {
        // A link standing where the keep folder belongs goes itself; its
        // target is not ours to empty.
        if (QFileInfo(keep).isSymLink() || QFileInfo(keep).isFile())
            QFile::remove(keep);
        else
            QDir(keep).removeRecursively();
        if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(keep).constData()) != 0)
            qCWarning(lcBackup) << "the replaced files stay in" << staging;
    } else {
        QDir(staging).removeRecursively();
    }

    if (own && result.restored > 0)
        markRestoreCompleted();
    return result;
}

} // namespace Backup
