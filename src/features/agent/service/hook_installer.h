#pragma once

#include "core/safe_file.h"
#include "kit/export.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The monitor's hook entries in the coding agent's settings file: writing,
/// removing and recognising them. Everything else in the file, other tools'
/// hooks included, is kept. The settings are an untyped JSON object; only its
/// "hooks" key is read or changed. Main thread; one call after another.
namespace ClaudeHooks {

/// Why an operation gave up; each has its own sentence (description()).
enum class Failure {
    /// The file parses as JSON whose top level is not an object.
    notJSONObject,
    /// The settings hold a "hooks" value that is not an object.
    unexpectedHooksShape,
    /// The file is not JSON at all.
    unparsable,
    /// The file (or its folder) could not be written.
    writeFailed,
    /// The one-time backup beside the file could not be written, so the
    /// file was not changed either.
    backupFailed,
    /// The file exists but cannot be read (no access, not a regular file,
    /// implausibly large): it is never taken for an empty one.
    unreadable,
    /// Under a hook event there is something other than a list, which
    /// installing would have to throw away.
    unexpectedEventShape,
};

/// The sentence the user sees for a failure; `reason` (what write() gave)
/// completes those of a failed write.
QString description(Failure failure, const QString& reason = {});

/// Longest settings file read, far beyond any real one.
inline constexpr qint64 longestSettings = 16 * 1024 * 1024;

struct Event {
    QString name;
    std::optional<QString> matcher;
    int timeout = 10;
};

/// The eight events the monitor hooks, in the order they are installed.
const QList<Event>& events();

/// The hook command: the executable's path quoted for the POSIX shell (single
/// quotes, a ' inside written as '\''), one blank, "--hook". Nothing in the
/// path is expanded by the shell the agent runs it with.
QString command(const QString& executable);

/// The executable path of a command that has the form of our hook command
/// (one quoted or plain path, one blank, "--hook" at the very end); nothing
/// for any other command. Also reads the older double-quoted form.
std::optional<QString> hookPath(const QString& command);

/// True when the command is one of ours: it has the hook form and names a
/// program called "quellix" (any letter case) in any folder, or the running
/// executable `self` whatever its name. Other tools' hooks never match, even
/// when they mention the name.
bool isOurs(const QString& command, const QString& self = {});

/// True when each of the eight events holds at least one of our entries.
/// Lists are read leniently: elements that are no group, and entries that are
/// no object, are passed over (and kept by remove() and install()).
bool isInstalled(const QJsonObject& settings, const QString& self = {});

/// True when there is at least one of our entries and every one of them is
/// exactly command(executable).
bool pointsAt(const QString& executable, const QJsonObject& settings);

/// Our entries removed (groups and events left empty go, and so does an
/// empty "hooks"). Everything we do not own stays exactly as it was: other
/// tools' entries and groups, and any element of another form. Nothing on
/// unexpectedHooksShape.
std::optional<QJsonObject> remove(const QJsonObject& settings, Failure* failure = nullptr,
                                  const QString& self = {});

/// Our old entries removed and one fresh group appended to each of the eight
/// events. Nothing on unexpectedHooksShape, and on unexpectedEventShape when
/// one of the eight names holds something other than a list.
std::optional<QJsonObject> install(const QJsonObject& settings, const QString& executable,
                                   Failure* failure = nullptr);

/// The settings file as an object: a missing or empty file reads as an empty
/// object; a file that exists but cannot be read (unreadable), broken JSON
/// or another top level gives nothing.
std::optional<QJsonObject> read(const QString& path, Failure* failure = nullptr);

/// The name of the one-time backup beside the settings file.
inline constexpr const char* backupName = "settings.json.quellix-backup";

/// Writes the settings unless the file already holds them. The file's text
/// is changed in place: what is the same stays byte for byte as the user
/// wrote it (numbers, keys named twice, formatting); only values that differ
/// are written anew. A new file is written indented. Before the first
/// change while no backup exists, the file is copied to backupName beside it
/// (with the file's mode, 0600 when that cannot be read). A symlinked
/// settings file stays a link: the new content replaces its target,
/// atomically, keeping the target's mode (0600 for a new file). A file that
/// exists but cannot be read is never replaced. False on failure, with the
/// reason (for description()) in `error`; the file is then unchanged.
/// A file that is not a JSON object (or not JSON) is refused and stays.
bool write(const QJsonObject& settings, const QString& path, QString* error = nullptr, Failure* failure = nullptr);

/// Makes the settings the edit gives from those the file holds (nothing,
/// with the failure set, when it cannot).
using Edit = std::function<std::optional<QJsonObject>(const QJsonObject& current, Failure* failure)>;

/// Reads the file, edits what it holds and writes the result as write()
/// does, into the very text it read; when the file changed between the read
/// and the write, the edit is made anew from what it holds then (a few
/// times), so that no change of the agent's or the user's is undone by an
/// older copy. Refuses a file that cannot be
/// read or is not a JSON object at that moment; false with the failure (and
/// a write's reason in `error`), the file then unchanged.
bool change(const QString& path, const Edit& edit, QString* error = nullptr, Failure* failure = nullptr);

/// Puts the new text of the settings file in place of the old one.
class Saver {
public:
    virtual ~Saver() = default;
    /// Writes `bytes` as the file at `target` unless `stillCurrent`, asked
    /// once they are synced and right before they replace the old text,
    /// says the file changed meanwhile.
    virtual SafeFile::Replaced save(const QString& target, const QByteArray& bytes,
                                    const SafeFile::StillCurrent& stillCurrent, QString* error) const = 0;
};

/// change() with the given saver; the one above uses SafeFile::writeIf.
bool change(const QString& path, const Edit& edit, const Saver& saver, QString* error = nullptr, Failure* failure = nullptr);

} // namespace ClaudeHooks

QUELLIX_EXPORT_END
