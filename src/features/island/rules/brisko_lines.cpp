#include "features/island/rules/brisko_lines.h"

namespace BriskoLines {

QString zeruOffer(qsizetype count)
{
    if (count < 1)
        return QStringLiteral("Diese Dateien kann ich nicht umwandeln.");
    if (count == 1)
        return QStringLiteral("Eine Datei liegt bereit. Soll ich sie umwandeln?");
    return QString::number(count) + QStringLiteral(" Dateien liegen bereit. Soll ich sie umwandeln?");
}

QString agentDone(const QString& project)
{
    const QString name = project.trimmed();
    return (name.isEmpty() ? QStringLiteral("Claude") : name) + QStringLiteral(" ist fertig.");
}

} // namespace BriskoLines
