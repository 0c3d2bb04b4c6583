#include "features/voice/rules/speech_text.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace {

bool strip(char32_t c, SpeechText::Trim what)
{
    if (QChar::isPunct(c))
        return true;
    return what == SpeechText::Trim::whitespaceAndPunctuation && QChar::isSpace(c);
}

} // namespace

QString SpeechText::trimmed(const QString& text, Trim what)
{
    const QList<uint> points = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = points.size();
    while (begin < end && strip(points.at(begin), what))
        ++begin;
    while (end > begin && strip(points.at(end - 1), what))
        --end;
    if (begin == 0 && end == points.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + begin), end - begin);
}

qsizetype SpeechText::graphemeOffset(const QString& text, qsizetype count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < count && at >= 0 && at < text.size(); ++i)
        at = graphemes.toNextBoundary();
    return at < 0 ? text.size() : at;
}

QString SpeechText::joined(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    return b.isEmpty() ? a : a + u' ' + b;
}
