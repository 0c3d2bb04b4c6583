#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The "--selftest" mode: drives the program's real rules and stores against
/// a throw-away data folder below /tmp, prints one line per check and ends the
/// process with 0 when every check passed, 1 otherwise. Main thread only.
namespace SelfTest {

/// Checks the guard, empties the data folder and runs the groups; the
/// application quits when they are done.
void run();

/// Reports one check: "PASS name", or "FAIL name[: detail]".
void check(const QString& name, bool ok, const QString& detail = {});
/// Reports something outside the program that a check needs as missing.
void skip(const QString& text);

int exitCode();
qint64 count();
qint64 failures();

/// Keeps the event loop running for the given time (asynchronous groups wait
/// with it, so background work can hand its results back).
void pause(int milliseconds);
/// Polls the condition up to `tries` times, `intervalMs` apart; its last value.
bool waitUntil(const std::function<bool()>& condition, int tries, int intervalMs);

/// True when the data folder may be emptied: APP_DATA is set to an absolute
/// path and the folder, resolved (no "..", symlinks followed), lies strictly
/// inside /tmp.
bool guardAllows(const QString& dataDirectory, bool overridden);

/// The one line of a refused run.
inline constexpr const char* refusal = "SELFTEST refused: set APP_DATA to a folder in /tmp";

/// Resets the counters (tests only).
void resetForTesting();

// The groups, each in a file of its own.
void featureSetup();
void today();
void zeru();
void media();
void backup();
void hooksFile();
void agent();
void clipboard();
void snippets();
void saveReport();
void socketLimit();
void system();
void focusRules();
void notion();
void weather();
void lyrics();
void screenshots();
void capture();
void assistant();
void downloads();

// Checks of the system group, each with its feature.
void linaraReadsWindows();
/// "Lautstärke lesen und (gleich) setzen", "Audio-Prozessliste lesbar"; a
/// SKIP line with the reason where no sound server or output answers.
void volumeChecks();
void systemValues();
void listeningServers();
void projectGitBranch();
/// "Tastengeräusch wird erzeugt" and the peaks of every profile.
void keySounds();
/// "App-Raster findet …" with an entry the check writes.
void appGridFindsApps();

} // namespace SelfTest

QUELLIX_EXPORT_END
