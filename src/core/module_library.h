#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>

class QObject;

QUELLIX_EXPORT_BEGIN

/// The program's own libraries opened on first use (archives, network,
/// signatures), so that an ordinary start never maps what they link.
namespace ModuleLibrary {

/// Opens `file` from the folder of the core library (the build tree and an
/// install alike), else through the library search path, and returns its
/// symbol `name`; nullptr with the loader's words in `error`. The building
/// block of open(); a module is opened through that.
void* findSymbol(const char* file, const char* name, QString* error);

/// Logs that `file` gave no table, and why: open() does, once per failed
/// opening.
void reportMissing(const char* file, const QString& why);

/// Whether `file` lies in the folder of the core library, where an install
/// puts every module: asked before offering what a module that may not be
/// installed (a package of its own) would open, without loading it.
bool installed(const char* file);

/// Runs `open` (a module's first opening, which maps its libraries: tens of
/// milliseconds) on a worker thread, then `then` on the main thread unless
/// `context` is gone by then. For a window that must not wait for it.
void openInBackground(QObject* context, std::function<void()> open, std::function<void()> then);

/// Opens the module `file` and returns the function table its symbol
/// `entry` hands out: `entry` is a function without arguments, called
/// through its own type, `const Table* ()`. Only a table of this build
/// comes back, one whose `version` field is `version`; otherwise nullptr
/// with the reason in `error` (and in the log). Each call opens the module
/// again (the loader counts the openings; the module stays mapped).
template<typename Table>
const Table* open(const char* file, const char* entry, int version, QString* error)
{
    using Entry = const Table* (*)();
    QString why;
    auto handOut = reinterpret_cast<Entry>(findSymbol(file, entry, &why));
    const Table* table = handOut ? handOut() : nullptr;
    if (handOut && !table)
        why = QStringLiteral("%1 hands out no table").arg(QLatin1String(file));
    else if (table && table->version != version)
        why = QStringLiteral("%1 is not of this build").arg(QLatin1String(file));
    else if (table)
        return table;
    reportMissing(file, why);
    if (error)
        *error = why;
    return nullptr;
}

/// open() for a module that stays open for the whole run: opened on the
/// first call (from any thread; the others wait for it), the same answer,
/// table or reason, ever after (logged once). One module per `Table` type.
template<typename Table>
const Table* openOnce(const char* file, const char* entry, int version, QString* error)
{
    struct Opened {
        const Table* table = nullptr;
        QString why;
    };
    static const Opened opened = [&] {
        Opened o;
        o.table = open<Table>(file, entry, version, &o.why);
        return o;
    }();
    if (!opened.table && error)
        *error = opened.why;
    return opened.table;
}

} // namespace ModuleLibrary

QUELLIX_EXPORT_END
