#include "features/assistant/rules/tool_rules.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace ToolRules {

using ChatProtocol::Parameter;
using Type = ChatProtocol::Parameter::Type;

const QList<ChatProtocol::Tool>& tools()
{
    static const QList<ChatProtocol::Tool> list{
        {QStringLiteral("addTask"),
         QStringLiteral("Fügt eine Aufgabe zur Heute-Liste hinzu, optional mit Erinnerung in einigen Minuten."),
         {{QStringLiteral("title"), Type::string, QStringLiteral("Titel der Aufgabe, kurz"), {}, {}},
          {QStringLiteral("remindInMinutes"), Type::integer,
           QStringLiteral("Erinnerung in so vielen Minuten ab jetzt, 0 für keine Erinnerung"), {}, {}}}},
        {QStringLiteral("addEvent"),
         QStringLiteral("Legt einen Termin an (in Notion, falls verbunden, sonst im Kalender)."),
         {{QStringLiteral("title"), Type::string, QStringLiteral("Titel des Termins"), {}, {}},
          {QStringLiteral("date"), Type::string, QStringLiteral("Datum im Format JJJJ-MM-TT"), {}, {}},
          {QStringLiteral("time"), Type::string, QStringLiteral("Uhrzeit im Format HH:mm, leer für ganztägig"), {}, {}},
          {QStringLiteral("durationMinutes"), Type::integer, QStringLiteral("Dauer in Minuten, 60 wenn unbekannt"), {},
           {}}}},
        {QStringLiteral("startTimer"), QStringLiteral("Startet einen Timer mit einer Dauer in Minuten."),
         {{QStringLiteral("minutes"), Type::integer, QStringLiteral("Dauer in Minuten"), minTimerMinutes,
           maxTimerMinutes}}},
        {QStringLiteral("startFocus"), QStringLiteral("Startet eine Fokus-Sitzung mit der eingestellten Dauer."),
         {{QStringLiteral("start"), Type::boolean, QStringLiteral("Immer true"), {}, {}}}},
        {QStringLiteral("openApp"), QStringLiteral("Öffnet eine auf dem Computer installierte App nach Namen."),
         {{QStringLiteral("name"), Type::string, QStringLiteral("Name der App, zum Beispiel Firefox oder Dateien"), {},
           {}}}},
        {QStringLiteral("todayEvents"),
         QStringLiteral("Liest die Termine von heute aus dem Kalender und die offenen Aufgaben."),
         {{QStringLiteral("include"), Type::boolean, QStringLiteral("Immer true"), {}, {}}}},
    };
    return list;
}

std::optional<QString> text(const QJsonObject& arguments, const QString& key)
{
    const QJsonValue value = arguments.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> number(const QJsonObject& arguments, const QString& key)
{
    const QJsonValue value = arguments.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53: exact in a double
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > limit)
        return std::nullopt;
    return qint64(d);
}

std::optional<QJsonObject> arguments(const QString& json)
{
    if (json.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

namespace {

QString trimBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text.at(from) == u' ' || text.at(from) == u'\t'))
        ++from;
    while (to > from && (text.at(to - 1) == u' ' || text.at(to - 1) == u'\t'))
        --to;
    return text.mid(from, to - from);
}

} // namespace

bool allDay(const QString& time)
{
    return trimBlanks(time).isEmpty();
}

std::optional<QDateTime> parse(const QString& date, const QString& time, const QTimeZone& zone)
{
    static const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression timeForm(QStringLiteral("^\\d{2}:\\d{2}$"));
    const QString d = trimBlanks(date);
    const QString t = trimBlanks(time);
    if (!dateForm.match(d).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(d, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    QTime at(0, 0);
    if (!t.isEmpty()) {
        if (!timeForm.match(t).hasMatch())
            return std::nullopt;
        at = QTime::fromString(t, QStringLiteral("HH:mm"));
        if (!at.isValid())
            return std::nullopt;
    }
    const QDateTime start(day, at, zone);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

QString taskAdded(const QString& title)
{
    return QStringLiteral("Aufgabe «%1» hinzugefügt.").arg(title);
}

QString taskAdded(const QString& title, qint64 remindInMinutes)
{
    return QStringLiteral("Aufgabe «%1» hinzugefügt, Erinnerung in %2 Minuten.").arg(title).arg(remindInMinutes);
}

QString taskNotSaved(const QString& title, const QString& reason)
{
    return QStringLiteral("Keine Aufgabe angelegt: «%1» liess sich nicht speichern (%2).").arg(title, reason);
}

QString blankTitle()
{
    return QStringLiteral("Keine Aufgabe angelegt: Der Titel ist leer.");
}

QString reminderOutOfRange()
{
    return QStringLiteral("Keine Aufgabe angelegt: Eine Erinnerung geht höchstens ein Jahr voraus.");
}

QString timerStarted(qint64 minutes)
{
    return QStringLiteral("Timer für %1 Minuten läuft.").arg(minutes);
}

QString timerOutOfRange()
{
    return QStringLiteral("Kein Timer gestartet: Ein Timer dauert 1 bis 600 Minuten.");
}

QString focusRunning(qint64 minutes)
{
    return QStringLiteral("Fokus läuft, %1 Minuten.").arg(minutes);
}

QString noApp(const QString& name)
{
    return QStringLiteral("Keine App namens «%1» gefunden.").arg(name);
}

QString opening(const QString& appName)
{
    return appName + QStringLiteral(" wird geöffnet.");
}

QString dateNotUnderstood(const QString& date, const QString& time)
{
    return QStringLiteral("Datum «%1 %2» nicht verstanden.").arg(date, time);
}

QString eventSaved(const QString& title, const QDateTime& start, bool allDay, bool inNotion, const QLocale& locale)
{
    QString when = locale.toString(start.date(), QStringLiteral("ddd, d. MMM"));
    if (!allDay)
        when += u' ' + locale.toString(start.time(), QLocale::ShortFormat);
    return QStringLiteral("Termin «%1» am %2 %3").arg(title, when,
                                                      inNotion ? QStringLiteral("in Notion gespeichert.")
                                                               : QStringLiteral("im Kalender gespeichert."));
}

QString badArguments(const QString& tool)
{
    return QStringLiteral("Die Angaben für %1 passen nicht; nichts wurde geändert.").arg(tool);
}

QString unknownTool(const QString& name)
{
    return QStringLiteral("Das Werkzeug «%1» gibt es nicht.").arg(name);
}

QString todayEvents(bool access, const QString& noAccessText, const QList<EventLine>& events,
                    const QStringList& openTasks, const QLocale& locale, const QTimeZone& zone)
{
    QStringList lines;
    if (!access) {
        lines.append(noAccessText);
    } else if (events.isEmpty()) {
        lines.append(QStringLiteral("Heute keine Termine."));
    } else {
        for (const EventLine& e : events) {
            const QString when = e.allDay ? QStringLiteral("ganztägig")
                                          : locale.toString(e.start.toTimeZone(zone).time(), QLocale::ShortFormat);
            lines.append(when + QStringLiteral(": ") + e.title);
        }
    }
    lines.append(openTasks.isEmpty() ? QStringLiteral("Keine offenen Aufgaben.")
                                     : QStringLiteral("Offene Aufgaben: ") + openTasks.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

} // namespace ToolRules
