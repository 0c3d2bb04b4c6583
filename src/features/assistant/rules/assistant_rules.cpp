#include "features/assistant/rules/assistant_rules.h"

#include "kit/loopback_host.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace AssistantRules {

QString trimmedQuestion(const QString& text)
{
    return text.trimmed();
}

const QStringList& goodbyeWords()
{
    static const QStringList words{
        QStringLiteral("danke"),    QStringLiteral("danke schön"), QStringLiteral("dankeschön"),
        QStringLiteral("merci"),    QStringLiteral("stopp"),       QStringLiteral("stop"),
        QStringLiteral("ende"),     QStringLiteral("tschüss"),     QStringLiteral("tschau"),
        QStringLiteral("das wars"), QStringLiteral("das war's"),   QStringLiteral("fertig"),
    };
    return words;
}

bool isGoodbye(const QString& text)
{
    const QString lower = text.toLower();
    const auto strip = [](QChar c) { return c.isPunct() || c == u' ' || c == u'\t'; };
    qsizetype from = 0;
    qsizetype to = lower.size();
    while (from < to && strip(lower.at(from)))
        ++from;
    while (to > from && strip(lower.at(to - 1)))
        --to;
    return goodbyeWords().contains(lower.mid(from, to - from));
}

bool sessionExpired(const std::optional<QDateTime>& lastUse, const QDateTime& now)
{
    return !lastUse || lastUse->msecsTo(now) > idleLimitSeconds * 1000;
}

QString instructions(const QDateTime& now)
{
    static const QString prompt = QStringLiteral(
        "Du bist der Assistent von Quellix, einer App für den Linux-Desktop, oben am Bildschirm. Antworte auf "
        "Deutsch in Schweizer Rechtschreibung (ss statt ß), kurz und freundlich, höchstens drei Sätze, ausser "
        "jemand will mehr. Antworte in der Sprache der Frage, wenn sie nicht Deutsch ist. Nutze die Werkzeuge, "
        "wenn jemand eine Aufgabe, eine Erinnerung, einen Timer, Fokus, eine App, einen neuen Termin oder die "
        "Termine von heute möchte. Termine speicherst du mit addEvent. Erfinde keine Fakten; sag ehrlich, wenn "
        "du etwas nicht weisst. Du hast keinen Zugang zum Internet.");
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    return prompt + u'\n' + QStringLiteral("Jetzt ist ")
        + swiss.toString(now, QStringLiteral("dddd, d. MMMM yyyy, HH:mm")) + u'.';
}

QString message(Failure failure, const QString& detail)
{
    switch (failure) {
    case Failure::contextExceeded:
        return QStringLiteral("Das Gespräch ist zu lang geworden. Starte ein neues Gespräch.");
    case Failure::guardrail: return QStringLiteral("Dazu kann ich nichts sagen.");
    case Failure::unsupportedLanguage: return QStringLiteral("Diese Sprache unterstützt das Modell nicht.");
    case Failure::other: break;
    }
    return QStringLiteral("Das hat nicht geklappt: ") + detail;
}

QString reason(Unavailable why)
{
    switch (why) {
    case Unavailable::noAddress:
        return QStringLiteral("Kein Sprachmodell eingerichtet. Trag in den Einstellungen die Adresse deines "
                              "lokalen Modell-Servers ein.");
    case Unavailable::notLocal:
        return QStringLiteral("Der Assistent spricht nur mit einem Sprachmodell auf diesem Computer "
                              "(localhost oder 127.0.0.1).");
    case Unavailable::loading:
        return QStringLiteral("Das Sprachmodell wird noch geladen. Versuch es in ein paar Minuten wieder.");
    case Unavailable::notReachable: break;
    }
    return QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar.");
}

bool endpointAllowed(const QUrl& endpoint)
{
    if (!endpoint.isValid() || (endpoint.scheme() != u"http" && endpoint.scheme() != u"https")
        || !endpoint.userInfo().isEmpty())
        return false;
    return isLoopbackHost(endpoint.host());
}

QString dictationInstruction()
{
    return QStringLiteral("Schreibe das Diktat als sauberen Text in derselben Sprache. Entferne Füllwörter, "
                          "Versprecher und Wiederholungen. Ändere den Inhalt nicht, beantworte nichts und füge "
                          "nichts hinzu. Gib nur den bereinigten Text zurück.");
}

int characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool dictationForModel(const QString& raw)
{
    return characterCount(raw) > dictationModelMinimum;
}

std::optional<QString> acceptedCleanup(const QString& raw, const QString& answer)
{
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty() || characterCount(trimmed) > 2 * characterCount(raw))
        return std::nullopt;
    return trimmed;
}

} // namespace AssistantRules
