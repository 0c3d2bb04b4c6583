#include "features/usage/service/agent_usage_extras_preferences.h"

#include "core/defaults.h"
#include "core/paths.h"

#include <QFileInfo>

AgentUsageExtrasPreferences& AgentUsageExtrasPreferences::shared()
{
    static auto* prefs = new AgentUsageExtrasPreferences;
    return *prefs;
}

QString AgentUsageExtrasPreferences::suiteName()
{
    if (Paths::isOverridden())
        return QStringLiteral("ch.tarnwick.quellix.test.usageExtras.") + QFileInfo(Paths::dataDirectory()).fileName();
    return QString::fromLatin1(Defaults::standardSuite);
}

AgentUsageExtrasPreferences::AgentUsageExtrasPreferences()
{
    if (Paths::isOverridden()) {
        m_own = std::make_unique<Defaults>(suiteName());
        m_defaults = m_own.get();
    } else {
        m_defaults = &Defaults::standard();
    }
    m_copilotEnabled = m_defaults->boolValue(QString::fromLatin1(copilotKey));
    if (const auto data = m_defaults->data(QString::fromLatin1(codexHomesKey)))
        m_codexHomes = CodexHomes::decode(*data).value_or(QList<CodexHome>());
}

AgentUsageExtrasPreferences::~AgentUsageExtrasPreferences() = default;

void AgentUsageExtrasPreferences::setCopilotEnabled(bool on)
{
    m_defaults->set(QString::fromLatin1(copilotKey), on);
    if (on == m_copilotEnabled)
        return;
    m_copilotEnabled = on;
    emit copilotEnabledChanged();
}

void AgentUsageExtrasPreferences::setCodexHomes(const QList<CodexHome>& homes)
{
    m_defaults->set(QString::fromLatin1(codexHomesKey), CodexHomes::encode(homes));
    if (homes == m_codexHomes)
        return;
    m_codexHomes = homes;
    emit codexHomesChanged();
}
