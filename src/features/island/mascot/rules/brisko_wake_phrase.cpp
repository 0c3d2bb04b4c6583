#include "features/island/mascot/rules/brisko_wake_phrase.h"

#include <QStringList>

namespace BriskoWakePhrase {

bool heard(const QString& transcript)
{
    QString folded = transcript.toLower();
    folded.replace(u'ü', u'u');
    folded.replace(u'ä', u'a');
    folded.replace(u'ö', u'o');
    QString letters;
    letters.reserve(folded.size());
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char32_t c = folded.at(i).isHighSurrogate() && i + 1 < folded.size()
                               ? QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1))
                               : char32_t(folded.at(i).unicode());
        const bool pair = c > 0xFFFF;
        if (QChar::isLetter(c))
            letters += pair ? folded.mid(i, 2) : QString(folded.at(i));
        if (pair)
            ++i;
    }
    static const QStringList whole = {QStringLiteral("heybrisko"), QStringLiteral("heibrisko"),
                                      QStringLiteral("hallobrisko"), QStringLiteral("halobrisko"),
                                      QStringLiteral("hibrisko"), QStringLiteral("hubrisko")};
    static const QStringList shortened = {QStringLiteral("heybrisk"), QStringLiteral("heibrisk"),
                                          QStringLiteral("hallobrisk"), QStringLiteral("hibrisk")};
    for (const QString& s : whole)
        if (letters.contains(s))
            return true;
    for (const QString& s : shortened)
        if (letters.contains(s))
            return true;
    return false;
}

int restartDelayMs(int failures)
{
    int delay = 1200;
    for (int i = 1; i < failures && delay < 60000; ++i)
        delay *= 2;
    return std::min(delay, 60000);
}

} // namespace BriskoWakePhrase
