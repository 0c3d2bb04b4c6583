#include "features/voice/rules/intent_rules.h"

std::optional<QString> IntentRules::checkTimerMinutes(qint64 minutes)
{
    if (minutes < minTimerMinutes || minutes > maxTimerMinutes)
        return QStringLiteral("Der Timer läuft 1 bis 600 Minuten.");
    return std::nullopt;
}

std::optional<QString> IntentRules::checkTitle(const QString& title)
{
    if (title.size() > maxTitleLength)
        return QStringLiteral("Der Titel ist zu lang (höchstens 500 Zeichen).");
    return std::nullopt;
}

std::optional<QString> IntentRules::checkQuestion(const QString& question)
{
    if (question.size() > maxQuestionLength)
        return QStringLiteral("Die Frage ist zu lang (höchstens 4000 Zeichen).");
    return std::nullopt;
}

std::optional<QString> IntentRules::checkRemindMinutes(qint64 minutes)
{
    if (minutes > maxOffsetMinutes)
        return QStringLiteral("Die Erinnerung liegt zu weit in der Zukunft (höchstens ein Jahr).");
    return std::nullopt;
}

std::optional<QString> IntentRules::checkEventMinutes(qint64 minutes)
{
    if (minutes < 0 || minutes > maxOffsetMinutes)
        return QStringLiteral("Die Dauer liegt zwischen 0 Minuten und einem Jahr.");
    return std::nullopt;
}

std::optional<QDateTime> IntentRules::parseStart(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-ddTHH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm")}) {
        QDateTime at = QDateTime::fromString(t, format);
        if (at.isValid())
            return at;
    }
    return std::nullopt;
}

QString IntentRules::timerDialog(qint64 minutes)
{
    return QStringLiteral("Timer für %1 Minuten läuft.").arg(minutes);
}

QString IntentRules::taskDialog(const QString& title, qint64 remindInMinutes)
{
    QString text = QStringLiteral("«%1» ist auf der Liste.").arg(title);
    if (remindInMinutes >= 1)
        text += QStringLiteral(" Ich erinnere dich in %1 Minuten.").arg(remindInMinutes);
    return text;
}

QString IntentRules::blankTaskDialog()
{
    return QStringLiteral("Eine leere Aufgabe kommt nicht auf die Liste.");
}

QString IntentRules::focusDialog(qint64 focusMinutes)
{
    return QStringLiteral("Fokus läuft, %1 Minuten.").arg(focusMinutes);
}

QString IntentRules::eventDialog(const QString& title, const QString& start, bool notion)
{
    return notion ? QStringLiteral("«%1» am %2 ist in Notion gespeichert.").arg(title, start)
                  : QStringLiteral("«%1» am %2 ist im Kalender gespeichert.").arg(title, start);
}

QString IntentRules::screenshotDialog(ScreenshotResult result)
{
    switch (result) {
    case ScreenshotResult::saved:
        return QStringLiteral("Bildschirmfoto gesichert und kopiert.");
    case ScreenshotResult::savedUnconfirmed:
        return QStringLiteral("Bildschirmfoto gesichert, vielleicht nicht kopiert: Der Desktop lässt nicht nachprüfen, ob es in der "
                              "Zwischenablage ist.");
    case ScreenshotResult::savedNotCopied:
        return QStringLiteral("Bildschirmfoto gesichert, aber nicht kopiert: Der Desktop lässt Quellix gerade nicht in die "
                              "Zwischenablage schreiben.");
    case ScreenshotResult::cancelled:
        return QStringLiteral("Abgebrochen, kein Bildschirmfoto.");
    case ScreenshotResult::notAllowed:
        return QStringLiteral("Quellix darf den Bildschirm nicht aufnehmen: dafür braucht es eine X11-Sitzung oder das Bildschirmfoto-Portal.");
    case ScreenshotResult::failed:
        break;
    }
    return QStringLiteral("Das Bildschirmfoto hat nicht geklappt.");
}
