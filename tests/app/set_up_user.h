#pragma once

// The settings of a user who went through setup, written where the program
// started by a test (same environment) reads them.

#include "core/defaults.h"
#include "core/prefs.h"

#include <QStringList>

/// Set up and running only `modules`; the migrations that would add modules
/// have run already.
inline void setUpUser(const QStringList& modules)
{
    Defaults store(Prefs::suiteName());
    store.set(QStringLiteral("onboarded"), true);
    store.set(QStringLiteral("modules"), modules);
    for (const char* flag : {"modules.assistantMigrated", "modules.screenshotsMigrated", "modules.downloadsMigrated"})
        store.set(QString::fromLatin1(flag), true);
    store.sync();
}
