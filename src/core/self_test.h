#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// What a check of the "--selftest" mode uses: it reports its result as one
/// line ("PASS name", "FAIL name[: detail]", "SKIP text") and waits for
/// background work with the event loop running. The groups themselves live
/// with the part of the program they check; the driver that runs them is
/// the self test's own (diagnostics/). Main thread only.
namespace SelfTest {

/// Reports one check: "PASS name", or "FAIL name[: detail]".
void check(const QString& name, bool ok, const QString& detail = {});
/// Reports something outside the program that a check needs as missing.
void skip(const QString& text);
/// Prints one line of the report as it stands.
void printLine(const QString& line);

int exitCode();
void setExitCode(int code);
qint64 count();
qint64 failures();

/// Keeps the event loop running for the given time (asynchronous groups wait
/// with it, so background work can hand its results back).
void pause(int milliseconds);
/// Polls the condition up to `tries` times, `intervalMs` apart; its last value.
bool waitUntil(const std::function<bool()>& condition, int tries, int intervalMs);

/// Resets the counters (tests only).
void resetForTesting();

// The groups of the features, each in a file of its own (the driver's own
// groups are declared with it).
void today();
void zeru();
void media();
void hooksFile();
void agent();
void clipboard();
void snippets();
void socketLimit();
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
