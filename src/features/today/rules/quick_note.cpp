#include "features/today/rules/quick_note.h"

namespace QuickNote {

QString append(const QString& text, const QString& note)
{
    const QString line = text.trimmed();
    if (line.isEmpty())
        return note;
    if (note.isEmpty())
        return line;
    if (note.endsWith(QLatin1Char('\n')))
        return note + line;
    return note + QLatin1Char('\n') + line;
}

} // namespace QuickNote
