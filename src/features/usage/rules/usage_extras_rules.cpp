#include "features/usage/rules/usage_extras_rules.h"

namespace UsageExtrasRules {

QString description(Refusal refusal)
{
    switch (refusal) {
    case Refusal::noSessions: return QStringLiteral("Dieser Ordner enthält keinen sessions-Ordner.");
    case Refusal::alreadyIncluded: return QStringLiteral("Dieser Datenordner ist bereits enthalten.");
    case Refusal::labelNotUnique: return QStringLiteral("Gib dem Konto einen Namen, der noch nicht vergeben ist (nicht «Standard»).");
    }
    return {};
}

Outcome check(bool sessionsExists, const QString& canonical, const QStringList& resolved, const QStringList& labels,
              const QString& name)
{
    if (!sessionsExists)
        return {Refusal::noSessions, {}};
    if (resolved.contains(canonical))
        return {Refusal::alreadyIncluded, {}};
    const QString label = name.trimmed().left(labelLength);
    bool taken = label.isEmpty() || label == u"Standard";
    for (const QString& used : labels)
        taken = taken || used.left(labelLength) == label;
    if (taken)
        return {Refusal::labelNotUnique, {}};
    return {std::nullopt, label};
}

} // namespace UsageExtrasRules
