#include "core/backup.h"

#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_file.h"
#include "kit/json_codec.h"
#include "kit/json_strings.h"
#include "kit/plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>

#include <zip.h>

#include <atomic>
#include <cstdio>
#include <list>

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

struct ZipReader {
    zip_t* archive = nullptr;
    ~ZipReader()
    {
        if (archive)
            zip_discard(archive);
    }

    // The entry's bytes, or nullopt when it is missing, larger than the
    // limit, or does not unpack (a checksum error among them).
    std::optional<QByteArray> read(const QString& name, qint64 limit, bool* tooLarge) const
    {
        *tooLarge = false;
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_name_locate(archive, utf8.constData(), 0);
        if (index < 0)
            return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0)
            return std::nullopt;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(limit)) {
            *tooLarge = true;
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (!file)
            return std::nullopt;
        QByteArray out;
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                zip_fclose(file);
                return std::nullopt;
            }
            if (n == 0)
                break;
            // The size in the directory may lie; the limit holds for what is read.
            if (out.size() + n > limit) {
                zip_fclose(file);
                *tooLarge = true;
                return std::nullopt;
            }
            out.append(buffer, static_cast<qsizetype>(n));
        }
        if (zip_fclose(file) != 0)
            return std::nullopt;
        return out;
    }
};

bool isProgramsOwn(const QString& dataDirectory, const QString& domain)
{
    if (domain == Prefs::suiteName())
        return true;
    const QString ours = QFileInfo(Paths::dataDirectory()).canonicalFilePath();
    const QString theirs = QFileInfo(dataDirectory).canonicalFilePath();
    return !ours.isEmpty() && ours == theirs;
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
    std::list<QByteArray> contents; // libzip reads the buffers at zip_close
    QStringList names;
    for (const QString& name : dataFiles()) {
        const QString path = data.filePath(name);
        if (!QFileInfo(path).isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failed(quoted(name) + QStringLiteral(" liess sich nicht lesen"));
        contents.push_back(file.readAll());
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
    contents.push_back(*plist);
    names << settingsName;

    const Manifest manifest{QStringLiteral("Quellix"), 1, QDateTime::currentDateTimeUtc(), names};
    contents.push_back(QJsonDocument(manifest.toJson().toObject()).toJson(QJsonDocument::Compact));
    names << manifestName;

    // The archive grows in a file of its own beside the destination and takes
    // the destination's place only when it is complete.
    const QString part = to + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Failure zipFailed = failed(QStringLiteral("ZIP konnte nicht erstellt werden"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive) {
        qCWarning(lcBackup) << "cannot create archive, libzip error" << error;
        return zipFailed;
    }
    const time_t now = static_cast<time_t>(QDateTime::currentSecsSinceEpoch());
    auto content = contents.begin();
    for (const QString& name : names) {
        zip_source_t* source = zip_source_buffer(archive, content->constData(),
                                                 static_cast<zip_uint64_t>(content->size()), 0);
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = source ? zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            QFile::remove(part);
            return zipFailed;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), now, 0);
        ++content;
    }
    if (zip_close(archive) != 0) {
        qCWarning(lcBackup) << "cannot write archive:" << zip_strerror(archive);
        zip_discard(archive);
        QFile::remove(part);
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
    ZipReader zip;
    int error = 0;
    zip.archive = zip_open(QFile::encodeName(from).constData(), ZIP_RDONLY, &error);
    if (!zip.archive) {
        result.failure = notABackup();
        return result;
    }

    bool tooLarge = false;
    const auto manifestBytes = zip.read(manifestName, manifestLimit, &tooLarge);
    if (!manifestBytes) {
        result.failure = notABackup();
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(*manifestBytes, &parseError);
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
    QStringList seen;
    qint64 total = 0;
    for (const QString& name : manifest->files) {
        if (!isSafeEntryName(name) || seen.contains(name))
            continue;
        seen << name;
        const qint64 limit = name == settingsName ? settingsLimit : dataFileLimit;
        auto bytes = zip.read(name, limit, &tooLarge);
        if (tooLarge) {
            result.failure = failed(quoted(name) + QStringLiteral(" ist zu gross"));
            return result;
        }
        if (!bytes)
            continue; // listed but not in the archive: nothing to restore
        total += bytes->size();
        if (total > totalLimit) {
            result.failure = failed(QStringLiteral("Die Sicherung ist zu gross"));
            return result;
        }
        parts.append(Part{name, std::move(*bytes)});
    }

    const QString keep = keepFolder(dataDirectory);
    // A link standing where the keep folder belongs goes itself; its target
    // is not ours to empty.
    if (QFileInfo(keep).isSymLink() || QFileInfo(keep).isFile())
        QFile::remove(keep);
    else
        QDir(keep).removeRecursively();
    if (!QDir().mkpath(keep)) {
        result.failure = failed(QStringLiteral("Der Ordner «Quellix-vor-Import» liess sich nicht anlegen"));
        return result;
    }

    const bool own = isProgramsOwn(dataDirectory, domain);
    const QDir data(dataDirectory);
    for (const Part& part : parts) {
        if (part.name == settingsName)
            continue;
        const QString target = data.filePath(part.name);
        if (QFileInfo::exists(target) && !QFile::copy(target, keep + QLatin1Char('/') + part.name)) {
            result.failure = failed(quoted(part.name) + QStringLiteral(" liess sich nicht beiseitelegen"));
            break;
        }
        if (!data.exists()) {
            if (!QDir().mkpath(dataDirectory)) {
                result.failure = failed(QStringLiteral("Der Datenordner liess sich nicht anlegen"));
                break;
            }
            QFile::setPermissions(dataDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        if (!SafeFile::write(target, part.bytes)) {
            result.failure = failed(quoted(part.name) + QStringLiteral(" liess sich nicht wiederherstellen"));
            break;
        }
        ++result.restored;
    }

    if (!result.failure) {
        for (const Part& part : parts) {
            if (part.name != settingsName)
                continue;
            const auto settings = Plist::readDictionary(part.bytes);
            if (!settings)
                break;
            if (domainExists(defaults, domain)) {
                const auto current = Plist::write(readDomain(defaults, domain));
                if (!current || !SafeFile::write(keep + QLatin1Char('/') + settingsName, *current))
                    break;
            }
            for (auto it = settings->begin(); it != settings->end(); ++it) {
                if (!skippedKeys().contains(it.key()))
                    defaults.set(it.key(), it.value());
            }
            defaults.sync();
            ++result.restored;
        }
    }

    if (own && result.restored > 0)
        markRestoreCompleted();
    return result;
}

} // namespace Backup
