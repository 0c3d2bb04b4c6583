#include "features/island/tiles/rules/shortcuts_cli.h"

namespace ShortcutsCLI {

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isHorizontalBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QStringList parseList(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        qsizetype a = start, b = end;
        while (a < b && isHorizontalBlank(text.at(a)))
            ++a;
        while (b > a && isHorizontalBlank(text.at(b - 1)))
            --b;
        if (b > a)
            out.append(text.mid(a, b - a));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            take(i);
            start = i + 1;
        }
    }
    take(text.size());
    return out;
}

bool isSafeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')))
        return false;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || isLineBreak(c))
            return false;
    }
    return true;
}

} // namespace ShortcutsCLI
