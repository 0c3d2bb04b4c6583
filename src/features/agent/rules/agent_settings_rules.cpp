#include "features/agent/rules/agent_settings_rules.h"

namespace AgentSettingsRules {

Status connection(bool installed, bool outdated, bool sessionsArrive)
{
    if (outdated)
        return {QStringLiteral("Verbindung veraltet"), QStringLiteral("exclamationmark.triangle.fill"), Tone::caution};
    if (installed)
        return {QStringLiteral("Verbunden"), QStringLiteral("checkmark.circle.fill"), Tone::accent};
    if (sessionsArrive)
        return {QStringLiteral("Verbunden über Hooks an anderer Stelle"), QStringLiteral("checkmark.circle"), Tone::accent};
    return {QStringLiteral("Nicht verbunden"), QStringLiteral("circle.dashed"), Tone::secondary};
}

QString connectTitle(bool installed)
{
    return installed ? QStringLiteral("Verbindung erneuern") : QStringLiteral("Mit Claude Code verbinden");
}

bool showsServiceDown(bool serverRunning, bool moduleOn) { return moduleOn && !serverRunning; }

Status tool(bool installed, bool hasData)
{
    if (hasData)
        return {QStringLiteral("Erkannt"), QStringLiteral("checkmark.circle.fill"), Tone::accent};
    if (installed)
        return {QStringLiteral("Installiert"), QStringLiteral("circle.dashed"), Tone::secondary};
    return {QStringLiteral("Nicht gefunden"), QStringLiteral("circle.dashed"), Tone::secondary};
}

QStringList toolCandidates(const QString& binaryName, const QString& home, const QString& pathVariable)
{
    QStringList folders;
    for (const QString& folder : pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative PATH entry would depend on the program's working folder.
        if (folder.startsWith(QLatin1Char('/')))
            folders << folder;
    }
    if (!home.isEmpty()) {
        for (const char* own : {".local/bin", ".opencode/bin", ".bun/bin", ".npm-global/bin", ".claude/local"})
            folders << home + QLatin1Char('/') + QLatin1String(own);
    }
    QStringList out;
    for (QString folder : std::as_const(folders)) {
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        const QString path = folder + QLatin1Char('/') + binaryName;
        if (!out.contains(path))
            out << path;
    }
    return out;
}

const QList<Sound>& sounds()
{
    static const QList<Sound> all{{QStringLiteral("complete"), QStringLiteral("Fertig")},
                                  {QStringLiteral("bell"), QStringLiteral("Glocke")},
                                  {QStringLiteral("message"), QStringLiteral("Nachricht")},
                                  {QStringLiteral("message-new-instant"), QStringLiteral("Sofortnachricht")},
                                  {QStringLiteral("service-login"), QStringLiteral("Anmeldung")}};
    return all;
}

} // namespace AgentSettingsRules
