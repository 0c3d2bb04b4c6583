#include "features/utilities/rules/inline_markdown.h"

namespace InlineMarkdown {

namespace {

QString escaped(QStringView text)
{
    QString out = text.toString().toHtmlEscaped();
    out.replace(u'\n', QStringLiteral("<br>"));
    return out;
}

QString render(QStringView text, int depth);

/// The closing delimiter at or after `from` that is not right after a blank;
/// -1 when there is none.
qsizetype closing(QStringView text, qsizetype from, QStringView delimiter)
{
    for (qsizetype i = text.indexOf(delimiter, from); i >= 0; i = text.indexOf(delimiter, i + 1)) {
        if (i > from && !text.at(i - 1).isSpace())
            return i;
    }
    return -1;
}

QString render(QStringView text, int depth)
{
    if (depth > 8)
        return escaped(text);
    QString out;
    qsizetype plainFrom = 0;
    qsizetype i = 0;
    const auto flush = [&](qsizetype upTo) {
        out += escaped(text.mid(plainFrom, upTo - plainFrom));
    };
    while (i < text.size()) {
        const QChar c = text.at(i);
        // "snake_case" is no emphasis.
        if (c == u'_' && i > 0 && text.at(i - 1).isLetterOrNumber()) {
            ++i;
            continue;
        }
        if (c == u'`') {
            const qsizetype end = text.indexOf(u'`', i + 1);
            if (end > i + 1) {
                flush(i);
                out += QStringLiteral("<code>") + escaped(text.mid(i + 1, end - i - 1)) + QStringLiteral("</code>");
                i = plainFrom = end + 1;
                continue;
            }
        } else if ((c == u'*' || c == u'_') && i + 1 < text.size() && text.at(i + 1) == c) {
            const QString delimiter(2, c);
            const qsizetype end = i + 2 < text.size() && !text.at(i + 2).isSpace() ? closing(text, i + 2, delimiter) : -1;
            if (end > 0) {
                flush(i);
                out += QStringLiteral("<b>") + render(text.mid(i + 2, end - i - 2), depth + 1) + QStringLiteral("</b>");
                i = plainFrom = end + 2;
                continue;
            }
        } else if (c == u'*' || c == u'_') {
            const qsizetype end = i + 1 < text.size() && !text.at(i + 1).isSpace() ? closing(text, i + 1, QStringView(&c, 1)) : -1;
            if (end > 0) {
                flush(i);
                out += QStringLiteral("<i>") + render(text.mid(i + 1, end - i - 1), depth + 1) + QStringLiteral("</i>");
                i = plainFrom = end + 1;
                continue;
            }
        } else if (c == u'[') {
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close > i + 1 && close + 1 < text.size() && text.at(close + 1) == u'(') {
                const qsizetype end = text.indexOf(u')', close + 2);
                const QStringView target = end > 0 ? text.mid(close + 2, end - close - 2) : QStringView();
                if (end > 0 && !target.isEmpty() && !target.contains(u' ') && !target.contains(u'\n')) {
                    flush(i);
                    out += QStringLiteral("<a href=\"") + target.toString().toHtmlEscaped() + QStringLiteral("\">")
                        + render(text.mid(i + 1, close - i - 1), depth + 1) + QStringLiteral("</a>");
                    i = plainFrom = end + 1;
                    continue;
                }
            }
        }
        ++i;
    }
    flush(text.size());
    return out;
}

} // namespace

QString toHtml(const QString& text) { return render(text, 0); }

} // namespace InlineMarkdown
