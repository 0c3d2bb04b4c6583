#pragma once

#include "kit/export.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Runs the outside tools of the maintenance features (brew, udisksctl, the
/// new copy of the program): the path as given, the arguments as they are, no
/// shell, standard input /dev/null, the application's environment with
/// `environment` laid over it. The tool runs in its own process group; a time
/// limit or a cancel ends the whole group. Output is collected while the tool
/// runs; once it has exited, descendants that keep the pipe open get a short
/// grace and are then no longer waited for.
namespace MaintenanceCommand {

struct Result {
    /// The exit status; 128 + signal for a tool ended by a signal; -1 when it
    /// could not be started; -2 when the time limit ran out; -3 when cancelled.
    int status = -1;
    /// Standard output and standard error, interleaved, as UTF-8 (invalid
    /// bytes become U+FFFD). For a machine-readable run ("--json…", "-plist")
    /// standard error is kept apart and appended only when the run failed.
    /// Holds the launch error for -1.
    QString output;
};

struct Limits {
    double seconds = 900;
    /// How long to read on after the tool itself has exited.
    double grace = 2;
    /// Output beyond this many bytes is dropped (the end is kept).
    qint64 maxOutput = 32 * 1024 * 1024;
};

/// Set it to true to end a run early.
using Cancel = std::shared_ptr<std::atomic_bool>;

/// Whether an argument asks for machine-readable output on standard output.
bool isMachineReadable(const QStringList& arguments);

/// Blocks the calling thread until the tool has ended. Any thread but the
/// main one.
Result runBlocking(const QString& path, const QStringList& arguments, const QHash<QString, QString>& environment,
                   const Limits& limits = {}, const Cancel& cancel = {});

/// The same on a worker thread; `done` runs on context's thread (dropped
/// when the context is gone by then).
void run(const QString& path, const QStringList& arguments, const QHash<QString, QString>& environment,
         QObject* context, std::function<void(const Result&)> done, const Limits& limits = {},
         const Cancel& cancel = {});

} // namespace MaintenanceCommand

QUELLIX_EXPORT_END
