#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Quits the application and starts it again once this process has exited,
/// optionally removing a path afterwards. Main thread only.
namespace AppRelaunch {

/// The /bin/sh arguments that wait for pid to exit, start `opening` and then
/// remove `removing` when given. Paths travel as arguments, never inside the
/// script text.
QStringList shellArguments(qint64 pid, const QString& opening, const QString& removing);

/// Starts the detached helper and asks the application to quit through the
/// normal termination path. `opening` empty means this executable.
void now(const QString& removing = {}, const QString& opening = {});

} // namespace AppRelaunch

QUELLIX_EXPORT_END
