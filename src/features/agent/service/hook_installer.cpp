#include "features/agent/service/hook_installer.h"

#include "core/safe_file.h"
#include "core/unix_socket.h"
#include "features/agent/rules/json_in_place.h"
#include "features/agent/service/bounded_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcHooks, "ch.tarnwick.quellix.agent")
}

namespace ClaudeHooks {

namespace {

const QString kHooks = QStringLiteral("hooks");
const QString kCommand = QStringLiteral("command");
const QString kSuffix = QStringLiteral(" --hook");

/// Every string "command" of the entries of the groups in a list of groups.
/// Elements of another form are passed over: they belong to someone else.
QStringList commandsOf(const QJsonArray& groups)
{
    QStringList out;
    for (const QJsonValue& group : groups) {
        const QJsonValue entries = group.toObject().value(kHooks);
        if (!group.isObject() || !entries.isArray())
            continue;
        const QJsonArray list = entries.toArray();
        for (const QJsonValue& entry : list) {
            const QJsonValue c = entry.toObject().value(kCommand);
            if (entry.isObject() && c.isString())
                out.append(c.toString());
        }
    }
    return out;
}

bool isPlainPathCharacter(QChar c)
{
    if (c.isLetterOrNumber())
        return true;
    switch (c.unicode()) {
    case '/': case '.': case '_': case '-': case '+': case ',': case ':': case '@': case '%': case '=':
        return true;
    default:
        return false;
    }
}

/// The word of a POSIX single-quoted path ('a'\''b'); nothing when the word
/// has any other form.
std::optional<QString> unquoteSingle(QStringView word)
{
    QString out;
    qsizetype i = 0;
    while (i < word.size()) {
        if (word.at(i) == QLatin1Char('\'')) {
            const qsizetype close = word.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                return std::nullopt;
            out += word.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (word.mid(i).startsWith(QLatin1String("\\'"))) {
            out += QLatin1Char('\'');
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

/// The file's permission bits, 0600 when they cannot be read.
mode_t modeOf(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? (st.st_mode & 0777) : mode_t(0600);
}

QString systemError()
{
    return SafeFile::reason(errno);
}

/// Creates the backup once, never over anything that already has its name
/// (a file or a link), with the original's mode.
bool writeBackup(const QString& backupPath, const QByteArray& content, mode_t mode, QString* error)
{
    const QByteArray native = QFile::encodeName(backupPath);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = systemError();
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0 && UnixSocket::writeAll(fd, content.constData(), content.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        if (error)
            *error = systemError();
        ::unlink(native.constData());
        return false;
    }
    // A backup is there once its name is on the disk too.
    if (QString why; !SafeFile::syncFolder(QFileInfo(backupPath).absolutePath(), &why)) {
        if (error)
            *error = why;
        ::unlink(native.constData());
        return false;
    }
    return true;
}

} // namespace

QString description(Failure failure, const QString& reason)
{
    const QString because = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')');
    switch (failure) {
    case Failure::notJSONObject:
        return QStringLiteral("settings.json enthält kein JSON-Objekt und wurde nicht verändert.");
    case Failure::unexpectedHooksShape:
        return QStringLiteral("In settings.json ist «hooks» kein Objekt; die Datei wurde nicht verändert.");
    case Failure::unparsable:
        return QStringLiteral("settings.json ist kein gültiges JSON und wurde nicht verändert.");
    case Failure::writeFailed:
        return QStringLiteral("settings.json liess sich nicht schreiben") + because + QStringLiteral(" und ist unverändert.");
    case Failure::backupFailed:
        return QStringLiteral("Die Sicherungskopie von settings.json liess sich nicht anlegen") + because
            + QStringLiteral("; settings.json wurde nicht verändert.");
    case Failure::unreadable:
        return QStringLiteral("settings.json lässt sich nicht lesen und wurde nicht verändert.");
    case Failure::unexpectedEventShape:
        return QStringLiteral("In settings.json steht unter einem Hook-Ereignis etwas anderes als eine Liste; die Datei "
                              "wurde nicht verändert.");
    }
    return {};
}

const QList<Event>& events()
{
    static const QList<Event> list{
        {QStringLiteral("SessionStart"), std::nullopt, 10},
        {QStringLiteral("UserPromptSubmit"), std::nullopt, 10},
        {QStringLiteral("PreToolUse"), QStringLiteral("*"), 120},
        {QStringLiteral("PostToolUse"), QStringLiteral("*"), 10},
        {QStringLiteral("PermissionRequest"), QStringLiteral("*"), 60},
        {QStringLiteral("Notification"), std::nullopt, 10},
        {QStringLiteral("Stop"), std::nullopt, 10},
        {QStringLiteral("SessionEnd"), std::nullopt, 10},
    };
    return list;
}

QString command(const QString& executable)
{
    QString quoted = executable;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'') + kSuffix;
}

std::optional<QString> hookPath(const QString& cmd)
{
    if (!cmd.endsWith(kSuffix))
        return std::nullopt;
    const QStringView word = QStringView(cmd).left(cmd.size() - kSuffix.size());
    if (word.isEmpty())
        return std::nullopt;
    std::optional<QString> path;
    if (word.front() == QLatin1Char('\'')) {
        path = unquoteSingle(word);
    } else if (word.front() == QLatin1Char('"')) {
        // The older form: the path between double quotes, nothing escaped.
        if (word.size() >= 2 && word.back() == QLatin1Char('"') && !word.mid(1, word.size() - 2).contains(QLatin1Char('"')))
            path = word.mid(1, word.size() - 2).toString();
    } else if (std::all_of(word.begin(), word.end(), isPlainPathCharacter)) {
        path = word.toString();
    }
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

bool isOurs(const QString& cmd, const QString& self)
{
    const auto path = hookPath(cmd);
    if (!path)
        return false;
    if (!self.isEmpty() && *path == self)
        return true;
    const QString name = path->mid(path->lastIndexOf(QLatin1Char('/')) + 1);
    return name.compare(QLatin1String("quellix"), Qt::CaseInsensitive) == 0;
}

bool isInstalled(const QJsonObject& settings, const QString& self)
{
    const QJsonValue hooks = settings.value(kHooks);
    if (!hooks.isObject())
        return false;
    const QJsonObject byEvent = hooks.toObject();
    for (const Event& event : events()) {
        const QJsonValue groups = byEvent.value(event.name);
        if (!groups.isArray())
            return false;
        const QStringList commands = commandsOf(groups.toArray());
        if (std::none_of(commands.begin(), commands.end(), [&](const QString& c) { return isOurs(c, self); }))
            return false;
    }
    return true;
}

bool pointsAt(const QString& executable, const QJsonObject& settings)
{
    const QJsonValue hooks = settings.value(kHooks);
    if (!hooks.isObject())
        return false;
    const QString expected = command(executable);
    bool any = false;
    const QJsonObject byEvent = hooks.toObject();
    for (auto it = byEvent.begin(); it != byEvent.end(); ++it) {
        if (!it.value().isArray())
            continue;
        for (const QString& c : commandsOf(it.value().toArray())) {
            if (!isOurs(c, executable))
                continue;
            if (c != expected)
                return false;
            any = true;
        }
    }
    return any;
}

std::optional<QJsonObject> remove(const QJsonObject& settings, Failure* failure, const QString& self)
{
    if (!settings.contains(kHooks))
        return settings;
    const QJsonValue hooksValue = settings.value(kHooks);
    if (!hooksValue.isObject()) {
        if (failure)
            *failure = Failure::unexpectedHooksShape;
        return std::nullopt;
    }
    auto isOurEntry = [&self](const QJsonValue& entry) {
        const QJsonValue c = entry.toObject().value(kCommand);
        return entry.isObject() && c.isString() && isOurs(c.toString(), self);
    };
    QJsonObject hooks = hooksValue.toObject();
    const bool hadEvents = !hooks.isEmpty();
    const QStringList names = hooks.keys();
    for (const QString& name : names) {
        const QJsonValue value = hooks.value(name);
        if (!value.isArray())
            continue;
        const QJsonArray groups = value.toArray();
        QJsonArray kept;
        bool removedAny = false;
        for (const QJsonValue& element : groups) {
            const QJsonValue entriesValue = element.toObject().value(kHooks);
            if (!element.isObject() || !entriesValue.isArray()) {
                kept.append(element); // not a group of ours: exactly as it was
                continue;
            }
            const QJsonArray entries = entriesValue.toArray();
            QJsonArray remaining;
            for (const QJsonValue& entry : entries) {
                if (!isOurEntry(entry))
                    remaining.append(entry);
            }
            if (remaining.size() == entries.size()) {
                kept.append(element);
                continue;
            }
            removedAny = true;
            if (remaining.isEmpty())
                continue; // the group was ours alone
            QJsonObject group = element.toObject();
            group.insert(kHooks, remaining);
            kept.append(group);
        }
        if (!removedAny)
            continue;
        if (kept.isEmpty())
            hooks.remove(name);
        else
            hooks.insert(name, kept);
    }
    QJsonObject out = settings;
    if (hooks.isEmpty() && hadEvents)
        out.remove(kHooks);
    else
        out.insert(kHooks, hooks);
    return out;
}

std::optional<QJsonObject> install(const QJsonObject& settings, const QString& executable, Failure* failure)
{
    auto cleaned = remove(settings, failure, executable);
    if (!cleaned)
        return std::nullopt;
    QJsonObject hooks = cleaned->value(kHooks).toObject();
    const QString cmd = command(executable);
    for (const Event& event : events()) {
        const QJsonValue value = hooks.value(event.name);
        if (!value.isUndefined() && !value.isNull() && !value.isArray()) {
            // Replacing it would lose what someone else put there.
            if (failure)
                *failure = Failure::unexpectedEventShape;
            return std::nullopt;
        }
        QJsonArray groups = value.toArray();
        QJsonObject entry{
            {QStringLiteral("type"), QStringLiteral("command")},
            {kCommand, cmd},
            {QStringLiteral("timeout"), event.timeout},
        };
        QJsonObject group{{kHooks, QJsonArray{entry}}};
        if (event.matcher)
            group.insert(QStringLiteral("matcher"), *event.matcher);
        groups.append(group);
        hooks.insert(event.name, groups);
    }
    cleaned->insert(kHooks, hooks);
    return cleaned;
}

namespace {

/// The settings as an object, decoded from the bytes of the file (no bytes
/// read as an empty object); nothing, with the failure, for broken JSON or
/// another top level.
std::optional<QJsonObject> decode(const QByteArray& bytes, Failure* failure)
{
    if (bytes.isEmpty())
        return QJsonObject();
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (failure)
            *failure = Failure::unparsable;
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (failure)
            *failure = Failure::notJSONObject;
        return std::nullopt;
    }
    return doc.object();
}

/// The file's bytes once: empty for a missing file, nothing for one that
/// exists but cannot be read (never taken for an empty one).
std::optional<QByteArray> readBytes(const QString& path, bool* exists, Failure* failure)
{
    const BoundedRead::Result file = BoundedRead::whole(path, longestSettings);
    *exists = file.status != BoundedRead::Status::missing;
    if (file.status == BoundedRead::Status::missing)
        return QByteArray();
    if (file.status != BoundedRead::Status::ok) {
        if (failure)
            *failure = Failure::unreadable;
        return std::nullopt;
    }
    return file.bytes;
}

} // namespace

std::optional<QJsonObject> read(const QString& path, Failure* failure)
{
    bool exists = false;
    const auto bytes = readBytes(path, &exists, failure);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes, failure);
}

namespace {

/// What one read of the file gives: whether it exists, its bytes, and the
/// text to replace them; none is needed when the edit changes nothing.
struct Plan {
    bool exists = false;
    QByteArray current;
    QByteArray next;
    bool unchanged = false;
};

std::optional<Plan> plan(const QString& target, const Edit& edit, QString* error, Failure* failure)
{
    Plan out;
    const auto current = readBytes(target, &out.exists, failure);
    if (!current) {
        if (error)
            *error = QStringLiteral("Die Einstellungsdatei lässt sich nicht lesen");
        return std::nullopt;
    }
    out.current = *current;
    const auto old = decode(out.current, failure);
    if (!old)
        return std::nullopt;
    const auto settings = edit(*old, failure);
    if (!settings)
        return std::nullopt;
    out.unchanged = out.exists && *settings == *old;
    if (out.unchanged)
        return out;
    // The text as it is with only what changes written anew; a file that is
    // new or empty has nothing of the user's to keep.
    if (out.current.isEmpty()) {
        out.next = QJsonDocument(*settings).toJson(QJsonDocument::Indented);
        return out;
    }
    const auto edited = JsonInPlace::rewrite(out.current, *settings);
    if (!edited) {
        if (error)
            *error = QStringLiteral("die Änderung liess sich nicht in den bestehenden Text einfügen");
        if (failure)
            *failure = Failure::writeFailed;
        return std::nullopt;
    }
    out.next = *edited;
    return out;
}

} // namespace

namespace {

/// The product's save: atomic, the file compared once more right before the
/// rename.
class AtomicSave final : public Saver {
public:
    SafeFile::Replaced save(const QString& target, const QByteArray& bytes, const SafeFile::StillCurrent& stillCurrent,
                            QString* error) const override
    {
        return SafeFile::writeIf(target, bytes, stillCurrent, error);
    }
};

} // namespace

bool change(const QString& path, const Edit& edit, QString* error, Failure* failure)
{
    return change(path, edit, AtomicSave(), error, failure);
}

bool change(const QString& path, const Edit& edit, const Saver& saver, QString* error, Failure* failure)
{
    const auto fail = [failure](Failure why) {
        if (failure)
            *failure = why;
        return false;
    };
    // Followed only through the user's own links, as the save follows them.
    const QString target = SafeFile::ownTarget(path);
    // What a change cut short (the program killed between writing the new
    // file and its rename) left beside the file: ours, a minute old.
    SafeFile::removeLeftovers(target);
    // The change is made from, and edited into, the very bytes the new file
    // replaces: when the agent or the user saved the file meanwhile (while
    // it was read, edited, or while the backup and the new file were
    // synced), it is made anew from what the file holds then, never from an
    // older copy. A file that keeps changing through three rounds is left
    // alone.
    bool foldersMade = false;
    for (int round = 0; round < 3; ++round) {
        Failure why = Failure::unreadable;
        const auto next = plan(target, edit, error, &why);
        if (!next)
            return fail(why);
        if (next->unchanged)
            return true;
        const auto stillCurrent = [&target, &next] {
            bool stillThere = false;
            Failure ignored = Failure::unreadable;
            const auto now = readBytes(target, &stillThere, &ignored);
            return now && *now == next->current && stillThere == next->exists;
        };
        if (!stillCurrent())
            continue;

        for (const QString& folder : {QFileInfo(target).absolutePath(), QFileInfo(path).absolutePath()}) {
            if (!foldersMade && !SafeFile::makeFolders(folder)) {
                if (error)
                    *error = QStringLiteral("der Ordner «") + folder + QStringLiteral("» lässt sich nicht anlegen");
                return fail(Failure::writeFailed);
            }
        }
        foldersMade = true;

        if (next->exists) {
            const QString backup = QDir(QFileInfo(path).absolutePath()).filePath(QString::fromLatin1(backupName));
            struct stat st {};
            const bool backupExists = ::lstat(QFile::encodeName(backup).constData(), &st) == 0;
            if (!backupExists && !writeBackup(backup, next->current, modeOf(QFile::encodeName(target)), error))
                return fail(Failure::backupFailed);
        }

        QString saveError;
        switch (saver.save(target, next->next, stillCurrent, &saveError)) {
        case SafeFile::Replaced::written:
            return true;
        case SafeFile::Replaced::changedMeanwhile:
            qCInfo(lcHooks) << "agent settings saved by another writer meanwhile, the change is made again";
            continue;
        case SafeFile::Replaced::failed:
            break;
        }
        qCWarning(lcHooks) << "agent settings not written:" << saveError;
        // The file's name is the user's already; the reason alone completes the sentence.
        if (error)
            *error = SafeFile::reasonIn(saveError);
        return fail(Failure::writeFailed);
    }
    if (error)
        *error = QStringLiteral("die Datei ändert sich gerade laufend");
    return fail(Failure::writeFailed);
}

bool write(const QJsonObject& settings, const QString& path, QString* error, Failure* failure)
{
    return change(path, [&settings](const QJsonObject&, Failure*) { return std::optional<QJsonObject>(settings); }, error,
                  failure);
}

} // namespace ClaudeHooks
