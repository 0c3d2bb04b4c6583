#include "features/snippets/rules/snippet.h"

#include <QJsonObject>
#include <QTextBoundaryFinder>

QJsonValue Snippet::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("trigger"), trigger},
                       {QStringLiteral("text"), text}};
}

std::optional<Snippet> Snippet::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue trigger = o.value(QStringLiteral("trigger"));
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (!id.isString() || !trigger.isString() || !text.isString())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    if (uuid.isNull())
        return std::nullopt;
    return Snippet{uuid, trigger.toString(), text.toString()};
}

qsizetype SnippetRules::characterCount(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return count;
}

bool SnippetRules::isValid(const QString& trigger)
{
    if (!trigger.startsWith(QChar(prefix)))
        return false;
    const qsizetype length = characterCount(trigger);
    if (length <= 1 || length > maxTriggerLength)
        return false;
    bool letter = false;
    const QList<uint> points = trigger.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (QChar::isSpace(points.at(i)))
            return false;
        if (i > 0 && QChar::isLetterOrNumber(points.at(i)))
            letter = true;
    }
    return letter;
}

std::optional<QString> SnippetRules::conflict(const QString& trigger, const QList<Snippet>& snippets, const std::optional<QUuid>& ignoring)
{
    for (const Snippet& s : snippets) {
        if (ignoring && s.id == *ignoring)
            continue;
        if (s.trigger.startsWith(trigger) || trigger.startsWith(s.trigger))
            return s.trigger;
    }
    return std::nullopt;
}

QString SnippetRules::expand(const QString& text, const QDateTime& now, const QLocale& locale, const QTimeZone& timeZone)
{
    const QDateTime local = now.toTimeZone(timeZone);
    QString out = text;
    out.replace(QStringLiteral("{datum}"), locale.toString(local, QStringLiteral("dd.MM.yyyy")));
    out.replace(QStringLiteral("{zeit}"), locale.toString(local, QStringLiteral("HH:mm")));
    out.replace(QStringLiteral("{wochentag}"), locale.toString(local, QStringLiteral("dddd")));
    return out;
}

QList<Snippet> SnippetRules::usable(const QList<Snippet>& stored, QStringList* dropped)
{
    QList<Snippet> kept;
    for (const Snippet& s : stored) {
        if (isValid(s.trigger) && !conflict(s.trigger, kept))
            kept << s;
        else if (dropped)
            *dropped << s.trigger;
    }
    return kept;
}
