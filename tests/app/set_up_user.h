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

/// The store that the program a test starts reads when its APP_DATA folder
/// is named `folder`.
inline QString programSuite(const QString& folder = QStringLiteral("appdata"))
{
    return QStringLiteral("ch.tarnwick.quellix.test.") + folder;
}

/// A user who went through setup and runs `modules` (the modules that later
/// versions added still come on at the first start), with Brisko off, as the
/// pictures are of the island alone. The caller adds its own keys and syncs.
inline void setUpUser(Defaults& suite, const QStringList& modules)
{
    suite.set(QStringLiteral("onboarded"), true);
    suite.set(QStringLiteral("island.mascot"), false);
    suite.set(QStringLiteral("modules"), modules);
}

/// Exactly these tiles on: the tiles that later versions switch on at the
/// first start count as added already.
inline void onlyTiles(Defaults& suite, const QStringList& rawValues)
{
    suite.set(QStringLiteral("tiles.on"), rawValues);
    for (const char* flag : {"tiles.added33Migrated", "tiles.added35Migrated", "tiles.added38Migrated"})
        suite.set(QString::fromLatin1(flag), true);
}
