#include "features/usage/rules/ai_provider.h"

namespace AIProviders {

const QList<AIProvider>& allCases()
{
    static const QList<AIProvider> all{AIProvider::claude, AIProvider::codex, AIProvider::opencode, AIProvider::copilot};
    return all;
}

QString rawValue(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude: return QStringLiteral("claude");
    case AIProvider::codex: return QStringLiteral("codex");
    case AIProvider::opencode: return QStringLiteral("opencode");
    case AIProvider::copilot: return QStringLiteral("copilot");
    }
    return {};
}

QString title(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude: return QStringLiteral("Claude Code");
    case AIProvider::codex: return QStringLiteral("Codex");
    case AIProvider::opencode: return QStringLiteral("OpenCode");
    case AIProvider::copilot: return QStringLiteral("GitHub Copilot");
    }
    return {};
}

QString binaryName(AIProvider provider) { return rawValue(provider); }

QString statusText(AIProvider provider, bool installed, bool hasData)
{
    if (installed && hasData)
        return QStringLiteral("Erkannt, Verbrauch wird aus den lokalen Daten gelesen");
    if (installed)
        return QStringLiteral("Installiert, noch keine Sitzungen in den letzten 7 Tagen");
    if (hasData)
        return QStringLiteral("Nicht installiert, aber Daten früherer Sitzungen vorhanden");
    return title(provider) + QStringLiteral(" ist auf diesem Computer nicht installiert");
}

} // namespace AIProviders
