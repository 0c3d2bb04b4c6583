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
    struct Context {
        TodayStore& today;
        QuickTimer& timer;
        CalendarService& calendar;
        std::function<QList<DesktopEntry>()> installedApps;
        std::function<void(const DesktopEntry&)> openApp;
        /// Saves an appointment (title, start, minutes, all day) and answers
        /// once, now or later, on the main thread.
        std::function<void(const QString&, const QDateTime&, qint64, bool, std::function<void(const Appointments::Result&)>)>
            addAppointment;
        QLocale locale;
    };

    explicit AssistantTools(Context context);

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

    Context m_context;
};

QUELLIX_EXPORT_END
