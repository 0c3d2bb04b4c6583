#include "features/voice/rules/dictation_cleaner.h"

#include "features/voice/rules/speech_text.h"

#include <QStringList>

namespace {

bool isFiller(const QString& piece)
{
    static const QStringList fillers{QStringLiteral("ähm"), QStringLiteral("äh"), QStringLiteral("ehm"), QStringLiteral("öhm"),
                                     QStringLiteral("hm"),  QStringLiteral("um"), QStringLiteral("uh"),  QStringLiteral("erm")};
    return fillers.contains(SpeechText::trimmed(piece.toLower(), SpeechText::Trim::punctuation));
}

} // namespace

QString DictationCleaner::clean(const QString& text)
{
    QStringList kept;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!isFiller(piece))
            kept << piece;
    }
    const QString out = kept.join(QLatin1Char(' '));
    if (out.isEmpty())
        return out;
    const qsizetype first = SpeechText::graphemeOffset(out, 1);
    const QString head = out.left(first);
    if (!QChar::isLower(head.toUcs4().constFirst()))
        return out;
    return head.toUpper() + out.mid(first);
}
