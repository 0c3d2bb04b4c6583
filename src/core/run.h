#pragma once

#include "kit/export.h"

#include <QFuture>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/types.h>

class QThreadPool;

QUELLIX_EXPORT_BEGIN

/// Runs an outside program with a time limit. No shell is involved: the path
/// is executed as given with the arguments as they are. Standard input is
/// /dev/null, standard error is discarded, no descriptor of ours is inherited,
/// and the child runs in its own process group, which is ended as a whole on
/// timeout and reaped.
namespace Run {

struct Result {
    /// The exit status; 128 + signal for a child killed by a signal; -1 when
    /// it could not be started; -2 when the time limit ran out.
    int status = -1;
    /// Standard output as UTF-8 (invalid bytes become U+FFFD); empty for -1, -2.
    QString output;
};

/// The locale a child runs in. A child whose output is read runs in the C
/// locale: its messages, numbers and dates then come in the one form the
/// reader knows, whatever language the user's desktop speaks. A child that
/// speaks to the user (a voice, a script of the user's) keeps the user's.
enum class Locale { user, c };

/// Our environment as a child in that locale gets it. Header-only, so that
/// any process start (QProcess included) can take it.
inline QProcessEnvironment environment(Locale locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (locale == Locale::c) {
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // A language list of its own would still translate some messages.
        env.remove(QStringLiteral("LANGUAGE"));
    }
    return env;
}

/// Blocks the calling thread until the program has ended or the limit ran out.
/// Never call it on the main thread for a slow tool; use async().
Result program(const QString& path, const QStringList& arguments, double timeout, Locale locale);

/// The same on a thread of waiters().
QFuture<Result> async(const QString& path, const QStringList& arguments, double timeout, Locale locale);

/// The same, handing the result to done on context's thread (dropped when the
/// context is gone by then).
void async(const QString& path, const QStringList& arguments, double timeout, Locale locale, QObject* context,
           std::function<void(const Result&)> done);

/// The threads that wait for outside programs, apart from the global pool:
/// that one has a thread per processor (one on a single core), and a child
/// that runs for minutes must not hold one that a screenshot or the agent's
/// turn needs. Anything that blocks on a child runs here.
QThreadPool& waiters();

/// At quit: program() starts nothing from now on, and the groups of the
/// children it waits for are ended (SIGTERM, SIGKILL half a second later), so
/// their waiters return. Main thread; returns within about half a second.
void endAll();

/// A started child, leader of its own process group, with the reading ends
/// of its standard output and (when asked for) standard error; -1 otherwise.
/// The caller closes the descriptors and reaps the child.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

/// Starts the program with standard input /dev/null and no descriptor of
/// ours beyond the pipes. `environment` ("NAME=value" entries) replaces ours
/// when given; standard error goes to /dev/null unless `keepErrors`.
/// Nothing when it could not be started (`error` gets the errno). With
/// `input`, standard input is a pipe whose writing end (close-on-exec) it
/// gets: the caller writes and closes it.
std::optional<Child> spawn(const QString& path, const QStringList& arguments,
                           const std::optional<QStringList>& environment, bool keepErrors, int* error = nullptr,
                           int* input = nullptr);

/// A waitpid status as Result::status counts it (128 + signal when killed).
int exitStatus(int waitStatus);

/// SIGTERM to the child's whole group, SIGKILL after half a second, reaped.
void endGroup(pid_t pid);

/// Finds an executable by name in $PATH; empty when there is none.
QString which(const QString& name);

} // namespace Run

/// AppleScript has no counterpart on this desktop: run() keeps its contract
/// and always reports that automation is not available, so callers take their
/// D-Bus or X11 route instead.
namespace Script {

struct Failure {
    enum class Kind { failed, notAllowed };
    Kind kind = Kind::failed;
    int number = 0;
    QString message;
    QString description() const;
};

struct Result {
    std::optional<QString> text;      ///< set on success
    std::optional<Failure> failure;   ///< set on failure
    bool ok() const { return !failure.has_value(); }
};

/// The source wrapped in a time-limit block of max(1, timeout) seconds.
QString wrapped(const QString& source, int timeout);

Result run(const QString& source, int timeout);

} // namespace Script

QUELLIX_EXPORT_END
