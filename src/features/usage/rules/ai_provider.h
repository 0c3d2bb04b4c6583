#pragma once

#include "kit/export.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// The AI coding tools whose local usage the program reads.
enum class AIProvider { claude, codex, opencode, copilot };

namespace AIProviders {
/// claude, codex, opencode, copilot.
const QList<AIProvider>& allCases();
QString rawValue(AIProvider provider);
/// "Claude Code", "Codex", "OpenCode", "GitHub Copilot".
QString title(AIProvider provider);
/// The tool's executable name.
QString binaryName(AIProvider provider);
/// The German status line for whether the tool is installed and whether
/// local usage data was found.
QString statusText(AIProvider provider, bool installed, bool hasData);
} // namespace AIProviders

inline size_t qHash(AIProvider provider, size_t seed = 0) noexcept { return ::qHash(int(provider), seed); }

QUELLIX_EXPORT_END
