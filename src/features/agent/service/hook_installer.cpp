#include "features/agent/service/hook_installer.h"

#include "core/safe_file.h"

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

/// The array when every element is an object, as "a list of objects" means.
std::optional<QJsonArray> objectList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& v : array)
        if (!v.isObject())
            return std::nullopt;
    return array;
}

/// Every string "command" of the entries of the groups in a list of groups.
QStringList commandsOf(const QJsonArray& groups)
{
    QStringList out;
    for (const QJsonValue& group : groups) {
        const auto entries = objectList(group.toObject().value(kHooks));
        if (!entries)
            continue;
        for (const QJsonValue& entry : *entries) {
            const QJsonValue c = entry.toObject().value(kCommand);
            if (c.isString())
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

QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

/// Creates the backup once, never over anything that already has its name
/// (a file or a link), with the original's mode.
bool writeBackup(const QString& backupPath, const QByteArray& content, mode_t mode, QString* error)
{
    const QByteArray native = QFile::encodeName(backupPath);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = systemError(QStringLiteral("Sicherungskopie"));
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        if (error)
            *error = systemError(QStringLiteral("Sicherungskopie"));
        ::unlink(native.constData());
    }
    return ok;
}

} // namespace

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
        const auto groups = objectList(byEvent.value(event.name));
        if (!groups)
            return false;
        const QStringList commands = commandsOf(*groups);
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
        const auto groups = objectList(it.value());
        if (!groups)
            continue;
        for (const QString& c : commandsOf(*groups)) {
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
    QJsonObject hooks = hooksValue.toObject();
    const QStringList names = hooks.keys();
    for (const QString& name : names) {
        const auto groups = objectList(hooks.value(name));
        if (!groups)
            continue;
        QJsonArray kept;
        for (const QJsonValue& groupValue : *groups) {
            QJsonObject group = groupValue.toObject();
            const QJsonArray entries = objectList(group.value(kHooks)).value_or(QJsonArray());
            QJsonArray remaining;
            for (const QJsonValue& entry : entries) {
                const QJsonValue c = entry.toObject().value(kCommand);
                if (!isOurs(c.isString() ? c.toString() : QString(), self))
                    remaining.append(entry);
            }
            if (!entries.isEmpty() && remaining.isEmpty())
                continue;
            group.insert(kHooks, remaining);
            kept.append(group);
        }
        if (kept.isEmpty())
            hooks.remove(name);
        else
            hooks.insert(name, kept);
    }
    QJsonObject out = settings;
    if (hooks.isEmpty())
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
        QJsonArray groups = objectList(hooks.value(event.name)).value_or(QJsonArray());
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    const QByteArray bytes = file.readAll();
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

bool write(const QJsonObject& settings, const QString& path, QString* error)
{
    const QString target = finalTarget(path);
    const QByteArray nativeTarget = QFile::encodeName(target);
    const FileState state = stateOf(nativeTarget);

    QByteArray current;
    bool currentRead = false;
    if (state.exists) {
        QFile file(target);
        if (file.open(QIODevice::ReadOnly)) {
            current = file.readAll();
            currentRead = true;
        }
        std::optional<QJsonObject> old;
        if (!currentRead || current.isEmpty()) {
            old = QJsonObject();
        } else {
            const QJsonDocument doc = QJsonDocument::fromJson(current);
            if (doc.isObject())
                old = doc.object();
        }
        if (old && *old == settings)
            return true;
    }

    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Ordner lässt sich nicht anlegen");
        return false;
    }

    if (state.exists) {
        const QString backup = QDir(QFileInfo(path).absolutePath()).filePath(QString::fromLatin1(backupName));
        struct stat st {};
        const bool backupExists = ::lstat(QFile::encodeName(backup).constData(), &st) == 0;
        if (!backupExists) {
            if (!currentRead) {
                if (error)
                    *error = QStringLiteral("Die Einstellungsdatei lässt sich nicht lesen");
                return false;
            }
            if (!writeBackup(backup, current, state.mode, error))
                return false;
        }
    }

    const QByteArray bytes = QJsonDocument(settings).toJson(QJsonDocument::Indented);
    if (!SafeFile::write(target, bytes, error)) {
        qCWarning(lcHooks) << "agent settings not written:" << (error ? *error : QString());
        return false;
    }
    return true;
}

} // namespace ClaudeHooks
