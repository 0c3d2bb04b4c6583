#include "features/agent/service/hook_installer.h"

#include "core/safe_file.h"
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

struct FileState {
    bool exists = false;
    mode_t mode = 0600;
    uid_t uid = 0;
    gid_t gid = 0;
};

FileState stateOf(const QByteArray& path)
{
    FileState s;
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        s.exists = true;
        s.mode = st.st_mode & 0777;
        s.uid = st.st_uid;
        s.gid = st.st_gid;
    }
    return s;
}

/// Follows a chain of symlinks at the path itself (folders on the way need no
/// care: a rename inside the final folder works through them).
QString finalTarget(const QString& path)
{
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QByteArray native = QFile::encodeName(current);
        char buffer[4096];
        const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer - 1);
        if (n <= 0)
            return current;
        buffer[n] = '\0';
        const QString target = QFile::decodeName(buffer);
        current = QDir::isAbsolutePath(target) ? target : QDir(info.path()).filePath(target);
    }
    return current;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        if (error)
            *error = systemError();
        ::unlink(native.constData());
    }
    return ok;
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

std::optional<QJsonObject> read(const QString& path, Failure* failure)
{
    const BoundedRead::Result file = BoundedRead::whole(path, longestSettings);
    if (file.status == BoundedRead::Status::missing)
        return QJsonObject();
    if (file.status != BoundedRead::Status::ok) {
        // A file we cannot read is not an empty one: writing "our" version
        // of it would replace everything the user has there.
        if (failure)
            *failure = Failure::unreadable;
        return std::nullopt;
    }
    const QByteArray& bytes = file.bytes;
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

bool write(const QJsonObject& settings, const QString& path, QString* error, Failure* failure)
{
    const QString target = finalTarget(path);
    const QByteArray nativeTarget = QFile::encodeName(target);
    const FileState state = stateOf(nativeTarget);

    QByteArray current;
    if (state.exists) {
        const BoundedRead::Result file = BoundedRead::whole(target, longestSettings);
        if (file.status != BoundedRead::Status::ok) {
            if (error)
                *error = QStringLiteral("Die Einstellungsdatei lässt sich nicht lesen");
            if (failure)
                *failure = Failure::unreadable;
            return false;
        }
        current = file.bytes;
        std::optional<QJsonObject> old;
        if (current.isEmpty()) {
            old = QJsonObject();
        } else {
            const QJsonDocument doc = QJsonDocument::fromJson(current);
            if (doc.isObject())
                old = doc.object();
        }
        if (old && *old == settings)
            return true;
    }

    const auto fail = [failure](Failure why) {
        if (failure)
            *failure = why;
        return false;
    };
    // The text as it is with only what changes written anew; a file that is
    // new, empty or no JSON object has nothing of the user's to keep.
    QByteArray bytes;
    const QJsonDocument currentDoc = QJsonDocument::fromJson(current);
    if (state.exists && currentDoc.isObject()) {
        const auto edited = JsonInPlace::rewrite(current, settings);
        if (!edited) {
            if (error)
                *error = QStringLiteral("die Änderung liess sich nicht in den bestehenden Text einfügen");
            return fail(Failure::writeFailed);
        }
        bytes = *edited;
    } else {
        bytes = QJsonDocument(settings).toJson(QJsonDocument::Indented);
    }

    for (const QString& folder : {QFileInfo(target).absolutePath(), QFileInfo(path).absolutePath()}) {
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("der Ordner «") + folder + QStringLiteral("» lässt sich nicht anlegen");
            return fail(Failure::writeFailed);
        }
    }

    if (state.exists) {
        const QString backup = QDir(QFileInfo(path).absolutePath()).filePath(QString::fromLatin1(backupName));
        struct stat st {};
        const bool backupExists = ::lstat(QFile::encodeName(backup).constData(), &st) == 0;
        if (!backupExists && !writeBackup(backup, current, state.mode, error))
            return fail(Failure::backupFailed);
    }

    QString why;
    if (!SafeFile::write(target, bytes, &why)) {
        qCWarning(lcHooks) << "agent settings not written:" << why;
        // The file's name is the user's already; the reason alone completes the sentence.
        const QString prefix = QStringLiteral("«") + target + QStringLiteral("» lässt sich nicht schreiben: ");
        if (error)
            *error = why.startsWith(prefix) ? why.mid(prefix.size()) : why;
        return fail(Failure::writeFailed);
    }
    return true;
}

} // namespace ClaudeHooks
