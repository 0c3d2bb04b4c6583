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
/// symbol `name`; nullptr with the loader's words in `error`.
void* symbol(const char* file, const char* name, QString* error);

/// Whether `file` lies in the folder of the core library, where an install
/// puts every module: asked before offering what a module that may not be
/// installed (a package of its own) would open, without loading it.
bool installed(const char* file);

/// Runs `open` (a module's first opening, which maps its libraries: tens of
/// milliseconds) on a worker thread, then `then` on the main thread unless
/// `context` is gone by then. For a window that must not wait for it.
void openInBackground(QObject* context, std::function<void()> open, std::function<void()> then);

/// The same for a module whose symbol `name` is a function without
/// arguments that hands out its table: that table, or nullptr. The function
/// is called through its own type, `const Table* ()`.
template<typename Table>
const Table* table(const char* file, const char* name, QString* error)
{
    using Entry = const Table* (*)();
    auto entry = reinterpret_cast<Entry>(symbol(file, name, error));
    const Table* result = entry ? entry() : nullptr;
    if (!result && entry && error)
        *error = QStringLiteral("%1 hands out no table").arg(QLatin1String(file));
    return result;
}

/// The table of a module built with this program: one whose `version`
/// field is `version`, else nullptr (with the reason in `error`).
template<typename Api>
const Api* api(const char* file, const char* name, int version, QString* error)
{
    const Api* found = table<Api>(file, name, error);
    if (found && found->version != version) {
        if (error)
            *error = QStringLiteral("%1 is not of this build").arg(QLatin1String(file));
        return nullptr;
    }
    return found;
}

/// api() for a module that stays open for the whole run: opened on the
/// first call (from any thread), the same answer, table or reason, ever after.
template<typename Api>
const Api* openedApi(const char* file, const char* name, int version, QString* error)
{
    struct Opened {
        const Api* table = nullptr;
        QString why;
    };
    static const Opened opened = [&] {
        Opened o;
        o.table = api<Api>(file, name, version, &o.why);
        return o;
    }();
    if (!opened.table && error)
        *error = opened.why;
    return opened.table;
}

} // namespace ModuleLibrary

QUELLIX_EXPORT_END
