#pragma once

#include "kit/export.h"

#include "features/assistant/service/language_model.h"
#include "features/notion/service/appointments.h"
#include "platform/desktop_entries.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class CalendarService;
class QuickTimer;
class TodayStore;

/// The six tools behind the model: they change the day through the Today
/// store, the quick timer and the appointments, open applications and read
/// today's events. Every call checks its arguments and answers in German,
/// exactly once; none throws. Main thread only.
class AssistantTools final {
public:
    /// What the tools reach besides the day's stores: the installed
    /// applications and the appointments (Notion or the calendar). The
    /// program's is made by shared().
    class Outside {
    public:
        virtual ~Outside() = default;
        virtual QList<DesktopEntry> installedApps() const = 0;
        virtual void openApp(const DesktopEntry& entry) = 0;
        /// Saves an appointment and answers once, now or later, on the main
        /// thread.
        virtual void addAppointment(const QString& title, const QDateTime& start, qint64 minutes, bool allDay,
                                    std::function<void(const Appointments::Result&)> done) = 0;
    };

    /// Everything given must outlive the tools.
    AssistantTools(TodayStore& today, QuickTimer& timer, CalendarService& calendar, Outside& outside, QLocale locale);

    /// Runs one tool call; `arguments` is the model's JSON text. `reply` gets
    /// the answer once: at once, or for an appointment when the calendar or
    /// Notion has answered.
    void call(const QString& name, const QString& arguments, const ToolReply& reply);

    /// The tools over the program's stores.
    static AssistantTools& shared();

private:
    QString addTask(const QJsonObject& a);
    void addEvent(const QJsonObject& a, const ToolReply& reply);
    QString startTimer(const QJsonObject& a);
    QString startFocus();
    QString openApp(const QJsonObject& a);
    QString todayEvents();

    TodayStore& m_today;
    QuickTimer& m_timer;
    CalendarService& m_calendar;
    Outside& m_outside;
    QLocale m_locale;
};

QUELLIX_EXPORT_END
