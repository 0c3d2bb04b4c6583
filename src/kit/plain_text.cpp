#include "kit/plain_text.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace PlainText {

namespace {

void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(static_cast<char16_t>(c)));
    }
}

void appendMarker(QString& out, char32_t c)
{
    out += QStringLiteral("⟨U+") + QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper()
        + QStringLiteral("⟩");
}

} // namespace

QString visible(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (c == U'\n' || c == U'\t') {
            out.append(QChar(static_cast<char16_t>(c)));
            continue;
        }
        if (c < 0x20) {
            out.append(QChar(static_cast<char16_t>(0x2400 + c)));
            continue;
        }
        if (c == 0x7f) {
            out.append(QChar(0x2421));
            continue;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Control: // C1 controls
        case QChar::Other_Format: // bidi controls, zero-width characters, BOM, tags
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate: // a lone surrogate
            appendMarker(out, c);
            break;
        default:
            appendCodePoint(out, c);
        }
    }
    return out;
}

QString trimBlanks(const QString& text)
{
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString withoutMnemonics(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString firstGraphemes(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

} // namespace PlainText

