#pragma once

#include "core/self_test.h"
#include "kit/export.h"
#include "kit/module.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// The "--selftest" mode: drives the program's real rules and stores against
/// a throw-away data folder below /tmp, prints one line per check and ends the
/// process with 0 when every check passed, 1 otherwise. Main thread only.
namespace SelfTest {

/// What the checks need of the program around them: its coordinator, which
/// turns the module switches into running modules. The program's
/// implementation must outlive the run.
class Shell {
public:
    virtual ~Shell() = default;
    /// Brings the running modules in line with the settings, as the program
    /// does after a change (nothing starts before the setup is finished).
    virtual void applyModules() = 0;
    /// The modules the program has started and not stopped.
    virtual ModuleSet runningModules() const = 0;
};

/// Checks the guard, empties the data folder and runs the groups on the
/// program's `shell`; the application quits when they are done.
void run(Shell& shell);

/// True when the data folder may be emptied: APP_DATA is set to an absolute
/// path and the folder, resolved (no "..", symlinks followed), lies strictly
/// inside /tmp.
bool guardAllows(const QString& dataDirectory, bool overridden);

/// Before the application starts: a run the guard allows gets desktop
/// folders of its own beside its data folder ("<data>.xdg/config", "data",
/// "cache", "state", emptied first), so that its trash, settings and caches
/// never touch the user's. Sets XDG_*_HOME for this process and what it
/// starts; nothing for a refused run.
void isolate();

/// A run without APP_DATA gets a throw-away folder of its own below /tmp
/// (quellix-selftest.XXXXXX) for its data and, unless APP_CLAUDE_SETTINGS is
/// set, the agent's settings file, so that "quellix --selftest" works as it
/// stands; a run with APP_DATA keeps it. Before isolate().
void useOwnFolderUnlessGiven();

/// At the end of the run: removes the folder useOwnFolderUnlessGiven() made,
/// with all the checks left in it; a folder given with APP_DATA is the
/// caller's and stays.
void removeOwnFolder();

/// The one line of a refused run.
inline constexpr const char* refusal = "SELFTEST refused: set APP_DATA to a folder in /tmp";

} // namespace SelfTest

QUELLIX_EXPORT_END
