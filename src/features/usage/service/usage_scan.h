#pragma once

#include "kit/export.h"

#include "features/usage/rules/codex_home.h"
#include "features/usage/rules/usage_report.h"

QUELLIX_EXPORT_BEGIN

/// The combined scan of every agent's local data. Runs on a worker thread;
/// reads files only, writes nothing.
namespace UsageScan {

/// Copies of everything one scan needs, collected on the main thread.
struct Input {
    QString home;
    QDateTime since;
    QDateTime now;
    QList<CodexHome> codexHomes;
    std::optional<QString> environmentCodexHome;
    std::optional<QString> claudeConfigDir;
    std::optional<QString> xdgDataHome;
    bool includeCopilot = false;
    /// Whose calendar days the per-day totals count.
    QTimeZone zone = QTimeZone::utc();
};

/// The input for the current user: HOME, the process environment, the
/// system's time zone, the window of the last seven days before now.
Input current(const QDateTime& now, const QList<CodexHome>& codexHomes, bool includeCopilot);

/// The Codex data folders to read, canonical and each once, the default first.
QList<CodexHomes::Candidate> resolvedCodexHomes(const QString& home, const std::optional<QString>& environmentHome,
                                               const QList<CodexHome>& additional);

/// Lists, reads (through the per-file cache) and combines; models sorted by
/// tokens, activity newest first, days oldest first (providers in their
/// order within a day). One scan at a time works on the cache; a
/// second call waits for the first. Any thread.
UsageReport run(const Input& input);

/// How many log files the scans have read (not answered from the cache).
qint64 filesRead();

} // namespace UsageScan

QUELLIX_EXPORT_END
