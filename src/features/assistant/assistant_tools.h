#pragma once

#include "features/today/appointments.h"
#include "platform/desktop_entries.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class CalendarService;
class QuickTimer;
class TodayStore;

/// The six tools behind the model: they change the day through the Today
/// store, the quick timer and the appointments, open applications and read
/// today's events. Every call checks its arguments and answers in German;
/// none throws. Main thread only.
class AssistantTools final {
public:
    struct Context {
        TodayStore& today;
        QuickTimer& timer;
        CalendarService& calendar;
        std::function<QList<DesktopEntry>()> installedApps;
        std::function<void(const DesktopEntry&)> openApp;
        std::function<TodayAppointments::Result(const QString&, const QDateTime&, qint64, bool)> addAppointment;
        QLocale locale;
    };

    explicit AssistantTools(Context context);

    /// The reply of one tool call; `arguments` is the model's JSON text.
    QString call(const QString& name, const QString& arguments);

    /// The tools over the program's stores.
    static AssistantTools& shared();

private:
    QString addTask(const QJsonObject& a);
    QString addEvent(const QJsonObject& a);
    QString startTimer(const QJsonObject& a);
    QString startFocus();
    QString openApp(const QJsonObject& a);
    QString todayEvents();

    Context m_context;
};
