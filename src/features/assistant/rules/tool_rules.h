#pragma once

#include "kit/export.h"

#include "features/assistant/rules/chat_protocol.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The six tools the model may call, their argument checks and their German
/// replies. Model output is outside input: every argument is checked for its
/// type, and a value of another type counts as absent. Pure; any thread.
namespace ToolRules {

/// The tools in the order the sessions offer them: addTask, addEvent,
/// startTimer, startFocus, openApp, todayEvents.
const QList<ChatProtocol::Tool>& tools();

/// The timer's minutes and the reminder's reach: the model is told, and
/// values outside are refused.
inline constexpr qint64 minTimerMinutes = 1;
inline constexpr qint64 maxTimerMinutes = 600;
inline constexpr qint64 maxReminderMinutes = 366 * 24 * 60;

/// A string argument; none when missing or of another type.
std::optional<QString> text(const QJsonObject& arguments, const QString& key);
/// A whole-number argument (a JSON number without fraction, within ±2⁵³).
std::optional<qint64> number(const QJsonObject& arguments, const QString& key);
/// The arguments object of a call's JSON text; none when it is no object.
std::optional<QJsonObject> arguments(const QString& json);

/// The start of an appointment: "yyyy-MM-dd" (all day, midnight) or with a
/// time "yyyy-MM-dd HH:mm", in `zone`; nothing for any other form.
std::optional<QDateTime> parse(const QString& date, const QString& time, const QTimeZone& zone);
/// Whether the time argument asks for an all-day appointment.
bool allDay(const QString& time);

QString taskAdded(const QString& title);
QString taskAdded(const QString& title, qint64 remindInMinutes);
QString blankTitle();
/// A task whose save failed: it is not on the list; `reason` alone, in German.
QString taskNotSaved(const QString& title, const QString& reason);
QString reminderOutOfRange();
QString timerStarted(qint64 minutes);
QString timerOutOfRange();
QString focusRunning(qint64 minutes);
QString noApp(const QString& name);
QString opening(const QString& appName);
QString dateNotUnderstood(const QString& date, const QString& time);
QString eventSaved(const QString& title, const QDateTime& start, bool allDay, bool inNotion, const QLocale& locale);
QString badArguments(const QString& tool);
QString unknownTool(const QString& name);

/// One of today's events as the events tool lists it.
struct EventLine {
    QDateTime start;
    bool allDay = false;
    QString title;
};
/// The events tool's reply: without access its line, else one line per event
/// or "Heute keine Termine.", then the open tasks' line.
QString todayEvents(bool access, const QString& noAccessText, const QList<EventLine>& events,
                    const QStringList& openTasks, const QLocale& locale, const QTimeZone& zone);

} // namespace ToolRules

QUELLIX_EXPORT_END
