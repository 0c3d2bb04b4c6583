#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// Where the program keeps its data, where the coding agent's settings lie and
/// which executable runs. The environment is read on every call; nothing is
/// cached. Safe from any thread.
namespace Paths {

/// $APP_DATA when set and not empty, else $XDG_DATA_HOME/Quellix
/// (~/.local/share/Quellix).
QString dataDirectory();

/// Creates the data folder (and missing parents) with mode 0700. An existing
/// folder keeps its mode; every failure is ignored.
void ensureDataDirectory();

/// $APP_CLAUDE_SETTINGS when set and not empty, else ~/.claude/settings.json.
QString claudeSettings();

/// The running executable (/proc/self/exe), else the first argument as given.
QString executable();

/// True exactly when APP_DATA is set and not empty.
bool isOverridden();

/// Remembers argv[0] for executable(); main calls it first.
void setArgv0(const char* argv0);

/// A file directly in the data folder.
QString dataFile(const QString& name);

/// The folder in the user's cache under which each clipboard history keeps
/// the pictures it holds ($XDG_CACHE_HOME/quellix-clipboard; in the runtime
/// folder where there is no cache folder).
QString clipboardPictures();

/// The folders of the user's cache that a running Quellix uses (the
/// clipboard's pictures, the stand-in runtime folder): never the cleaner's
/// to offer.
QStringList ownCaches();

} // namespace Paths

QUELLIX_EXPORT_END
