#include "core/import_journal.h"

#include "core/backup.h"
#include "core/defaults.h"
#include "core/regular_file.h"
#include "core/safe_file.h"
#include "kit/plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcImportJournal, "ch.tarnwick.quellix.backup.journal")

namespace {

const QString recordName = QStringLiteral(".import-journal.json");
const QString settingsName = QStringLiteral("settings.plist");
const QString stagingMark = QStringLiteral(".neu-");
const QString olderMark = QStringLiteral(".alt-");
const QString discardMark = QStringLiteral(".weg-");

QString quoted(const QString& name) { return QStringLiteral("«") + name + QStringLiteral("»"); }

QString fresh(const QString& keep, const QString& mark)
{
    return keep + mark + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

bool isFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// The folders beside the keep folder named after it with one of `marks`,
/// by mark: the folder holding them is listed once.
QList<QStringList> siblings(const QString& keep, std::initializer_list<QString> marks)
{
    const QFileInfo info(keep);
    QStringList prefixes;
    for (const QString& mark : marks)
        prefixes << info.fileName() + mark;
    QList<QStringList> out(prefixes.size());
    const QStringList names
        = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        for (qsizetype i = 0; i < prefixes.size(); ++i) {
            if (name.startsWith(prefixes.at(i)))
                out[i] << info.absolutePath() + QLatin1Char('/') + name;
        }
    }
    return out;
}

void syncParent(const QString& keep)
{
    QString why;
    if (!SafeFile::syncFolder(QFileInfo(keep).absolutePath(), &why))
        qCWarning(lcImportJournal) << "folder of the keep folder not synced:" << why;
}

/// Why a copy could not be read, in German.
QString unreadable(const RegularFile::Contents& contents)
{
    switch (contents.status) {
    case RegularFile::Status::file: return {};
    case RegularFile::Status::missing: return QStringLiteral("die Kopie fehlt");
    case RegularFile::Status::notRegular: return QStringLiteral("an Stelle der Kopie liegt keine gewöhnliche Datei");
    case RegularFile::Status::tooLarge: return QStringLiteral("die Kopie ist zu gross");
    case RegularFile::Status::failed: return SafeFile::reason(contents.error);
    }
    return {};
}

/// Puts one part back as the keep folder has it; the reason when that failed.
/// `keptAsSaved` is set for a part an earlier undo left that was saved since.
QString putBackPart(const ImportJournal::Part& part, const QString& keep, const QString& dataDirectory, bool& keptAsSaved)
{
    const QString target = QDir(dataDirectory).filePath(part.name);
    keptAsSaved = !part.leftAs.isEmpty() && ImportJournal::placeDigest(target) != part.leftAs;
    if (keptAsSaved)
        return {};
    struct stat now {};
    const bool there = ::lstat(native(target).constData(), &now) == 0;
    if (!part.link.isEmpty()) {
        // The import replaced the link itself, never its target.
        if (there && S_ISLNK(now.st_mode) && ImportJournal::linkTarget(target) == part.link)
            return {};
        if (there && ::unlink(native(target).constData()) != 0)
            return SafeFile::reason(errno);
        if (::symlink(native(part.link).constData(), native(target).constData()) != 0)
            return QStringLiteral("der Verweis lässt sich nicht anlegen, ") + SafeFile::reason(errno);
        return {};
    }
    if (!part.existed) {
        if (there && ::unlink(native(target).constData()) != 0)
            return QStringLiteral("die neue Datei lässt sich nicht entfernen, ") + SafeFile::reason(errno);
        return {};
    }
    const RegularFile::Contents copy = RegularFile::read(QDir(keep).filePath(part.name), ImportJournal::copyLimit,
                                                         RegularFile::Links::refuse);
    if (!copy.ok())
        return unreadable(copy);
    // What is already as it was stays untouched: a file the import never
    // reached, and one put back before the program was stopped again.
    if (there && S_ISREG(now.st_mode) && now.st_size == copy.bytes.size()) {
        const RegularFile::Contents current = RegularFile::read(target, ImportJournal::copyLimit, RegularFile::Links::refuse);
        if (current.ok() && current.bytes == copy.bytes)
            return {};
    }
    QString why;
    if (!SafeFile::write(target, copy.bytes, &why, SafeFile::Links::replaceLink))
        return SafeFile::reasonIn(why);
    return {};
}

/// Sets the settings the import sets back to their values before it and
/// saves them; the reason when that failed.
QString putBackSettings(const ImportJournal::Record& record, const QString& keep, Defaults& defaults)
{
    QVariantMap before;
    if (record.settingsKept) {
        const RegularFile::Contents copy = RegularFile::read(QDir(keep).filePath(settingsName), ImportJournal::copyLimit,
                                                             RegularFile::Links::refuse);
        if (!copy.ok())
            return unreadable(copy);
        const auto values = Plist::readDictionary(copy.bytes);
        if (!values)
            return QStringLiteral("die Kopie lässt sich nicht lesen");
        before = *values;
    }
    for (const QString& key : record.keys)
        defaults.set(key, before.value(key));
    QString why;
    if (!defaults.sync(&why))
        return SafeFile::reasonIn(why);
    return {};
}

} // namespace

namespace ImportJournal {

QByteArray Record::encode() const
{
    QJsonArray list;
    for (const Part& part : parts)
        list.append(QJsonObject{{QStringLiteral("name"), part.name},
                                {QStringLiteral("existed"), part.existed},
                                {QStringLiteral("link"), part.link},
                                {QStringLiteral("leftAs"), part.leftAs}});
    const QJsonObject o{{QStringLiteral("format"), 1},
                        {QStringLiteral("parts"), list},
                        {QStringLiteral("settings"), settings},
                        {QStringLiteral("settingsKept"), settingsKept},
                        {QStringLiteral("keys"), QJsonArray::fromStringList(keys)},
                        {QStringLiteral("older"), older}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Record> Record::decode(const QByteArray& bytes, const QString& keep)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toInt() != 1 || !o.value(QStringLiteral("parts")).isArray()
        || !o.value(QStringLiteral("keys")).isArray() || !o.value(QStringLiteral("older")).isString())
        return std::nullopt;
    Record record;
    for (const QJsonValue& value : o.value(QStringLiteral("parts")).toArray()) {
        const QJsonObject p = value.toObject();
        Part part{p.value(QStringLiteral("name")).toString(), p.value(QStringLiteral("existed")).toBool(),
                  p.value(QStringLiteral("link")).toString(), p.value(QStringLiteral("leftAs")).toString()};
        // Only the program's own data files, each once: a name is a place to write.
        if (!Backup::dataFiles().contains(part.name)
            || std::any_of(record.parts.cbegin(), record.parts.cend(), [&part](const Part& kept) { return kept.name == part.name; }))
            return std::nullopt;
        record.parts << part;
    }
    record.settings = o.value(QStringLiteral("settings")).toBool();
    record.settingsKept = o.value(QStringLiteral("settingsKept")).toBool();
    for (const QJsonValue& value : o.value(QStringLiteral("keys")).toArray()) {
        if (!value.isString() || !Backup::restoreClass(value.toString()))
            return std::nullopt;
        record.keys << value.toString();
    }
    record.older = o.value(QStringLiteral("older")).toString();
    if (!record.older.isEmpty()
        && (record.older.contains(QLatin1Char('/')) || !record.older.startsWith(QFileInfo(keep).fileName() + olderMark)))
        return std::nullopt;
    return record;
}

QString linkTarget(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(native(path).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, qsizetype(n))) : QString();
}

void removeFolder(const QString& path)
{
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native(path).constData());
}

QString path(const QString& keep) { return keep + QLatin1Char('/') + recordName; }
QString stagingFolder(const QString& keep) { return fresh(keep, stagingMark); }
QString olderFolder(const QString& keep) { return fresh(keep, olderMark); }

QString placeDigest(const QString& path)
{
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link:") + linkTarget(path);
    const RegularFile::Contents contents = RegularFile::read(path, copyLimit, RegularFile::Links::refuse);
    if (!contents.ok())
        return QStringLiteral("unreadable");
    return QString::fromLatin1(QCryptographicHash::hash(contents.bytes, QCryptographicHash::Sha256).toHex());
}

PutBack putBack(const Record& record, const QString& keep, const QString& dataDirectory, Defaults* settings)
{
    PutBack result;
    for (const Part& part : record.parts) {
        bool keptAsSaved = false;
        if (const QString why = putBackPart(part, keep, dataDirectory, keptAsSaved); !why.isEmpty()) {
            result.notBack << quoted(part.name) + QStringLiteral(" (") + why + QLatin1Char(')');
            result.failed << part.name;
        }
        if (keptAsSaved)
            result.keptAsSaved << part.name;
    }
    if (settings && record.settings) {
        if (const QString why = putBackSettings(record, keep, *settings); !why.isEmpty())
            result.notBack << QStringLiteral("die Einstellungen (") + why + QLatin1Char(')');
    }
    return result;
}

bool narrow(Record& record, const QString& keep, const QString& dataDirectory, const QStringList& failed)
{
    QList<Part> left;
    for (Part part : std::as_const(record.parts)) {
        if (!failed.contains(part.name))
            continue;
        part.leftAs = placeDigest(QDir(dataDirectory).filePath(part.name));
        left << part;
    }
    record.parts = left;
    record.settings = false;
    record.keys.clear();
    QString why;
    if (!SafeFile::write(path(keep), record.encode(), &why, SafeFile::Links::replaceLink)) {
        qCWarning(lcImportJournal) << "import record not narrowed:" << why;
        return false;
    }
    return true;
}

void discard(const Record& record, const QString& keep)
{
    const QString away = fresh(keep, discardMark);
    if (std::rename(native(keep).constData(), native(away).constData()) != 0) {
        qCWarning(lcImportJournal) << "keep folder not thrown away:" << SafeFile::reason(errno);
        return;
    }
    syncParent(keep);
    if (!record.older.isEmpty()) {
        const QString older = QFileInfo(keep).absolutePath() + QLatin1Char('/') + record.older;
        if (exists(older) && std::rename(native(older).constData(), native(keep).constData()) == 0)
            syncParent(keep);
    }
    ImportJournal::removeFolder(away);
}

void removeLeftovers(const QString& keep)
{
    const QList<QStringList> found = siblings(keep, {stagingMark, discardMark, olderMark});
    for (const QStringList& unfinished : {found[0], found[1]}) {
        for (const QString& leftover : unfinished) {
            qCInfo(lcImportJournal) << "removed what an unfinished import left:" << leftover;
            ImportJournal::removeFolder(leftover);
        }
    }
    // An import's record names its earlier folder: that one waits.
    QStringList older = found[2];
    if (older.isEmpty() || exists(path(keep)))
        return;
    // The import that set it aside was cut short before its own folder took
    // the place: the earlier copy is the one to keep.
    if (!exists(keep)) {
        std::sort(older.begin(), older.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).lastModified() > QFileInfo(b).lastModified();
        });
        if (std::rename(native(older.takeFirst()).constData(), native(keep).constData()) == 0)
            syncParent(keep);
    }
    // Otherwise the import that set it aside finished.
    for (const QString& leftover : std::as_const(older))
        ImportJournal::removeFolder(leftover);
}

Finished finishInterrupted(const QString& dataDirectory, Defaults& defaults)
{
    const QString keep = Backup::keepFolder(dataDirectory);
    removeLeftovers(keep);
    if (!isFolder(keep) || !exists(path(keep)))
        return {};
    const QString intro = QStringLiteral("Ein Import einer Sicherung wurde unterbrochen. ");
    const RegularFile::Contents bytes = RegularFile::read(path(keep), 1024 * 1024, RegularFile::Links::refuse);
    const std::optional<Record> record = bytes.ok() ? Record::decode(bytes.bytes, keep) : std::nullopt;
    if (!record) {
        qCWarning(lcImportJournal) << "import record unreadable:" << path(keep);
        return {intro + QStringLiteral("Seine Notiz in «Quellix-vor-Import» lässt sich nicht lesen; der Stand vor dem Import "
                                       "liegt dort."),
                false};
    }
    Record left = *record;
    const PutBack back = putBack(left, keep, dataDirectory, &defaults);
    QString kept;
    if (!back.keptAsSaved.isEmpty()) {
        QStringList names;
        for (const QString& name : back.keptAsSaved)
            names << quoted(name);
        kept = QStringLiteral(" Seit dem Import gespeichert und darum behalten: ") + names.join(QStringLiteral(", "))
            + QLatin1Char('.');
    }
    if (!back.complete()) {
        qCWarning(lcImportJournal) << "interrupted import not undone:" << back.notBack;
        // What went back is done with: the next start puts back only the
        // rest, and only what nothing was saved into since.
        narrow(left, keep, dataDirectory, back.failed);
        return {intro + QStringLiteral("Nicht zurückgelegt: ") + back.notBack.join(QStringLiteral(", "))
                    + QStringLiteral(". Der Stand vor dem Import liegt in «Quellix-vor-Import»; Quellix versucht es beim "
                                     "nächsten Start wieder.")
                    + kept,
                false};
    }
    discard(*record, keep);
    qCInfo(lcImportJournal) << "interrupted import undone";
    return {intro + QStringLiteral("Es gilt wieder der Stand vor dem Import.") + kept, true};
}

} // namespace ImportJournal
