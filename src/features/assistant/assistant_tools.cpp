#include "features/assistant/assistant_tools.h"

#include "features/assistant/rules/tool_rules.h"
#include "features/calendar/calendar_service.h"
#include "features/notion/calendar_appointments.h"
#include "features/notion/service/notion_service.h"
#include "features/today/quick_timer.h"
#include "features/today/today_store.h"

#include <QJsonObject>

namespace {

/// The installed applications and the program's appointments.
class DesktopOutside final : public AssistantTools::Outside {
public:
    QList<DesktopEntry> installedApps() const override { return DesktopEntries::shared().all(); }
    void openApp(const DesktopEntry& entry) override { DesktopEntries::shared().launch(entry.id); }
    void addAppointment(const QString& title, const QDateTime& start, qint64 minutes, bool allDay,
                        std::function<void(const Appointments::Result&)> done) override
    {
        Appointments::add(NotionService::shared(), CalendarAppointments::saver(), title, start, minutes, allDay,
                          std::move(done));
    }
};

} // namespace

AssistantTools::AssistantTools(TodayStore& today, QuickTimer& timer, CalendarService& calendar, Outside& outside,
                               QLocale locale)
    : m_today(today), m_timer(timer), m_calendar(calendar), m_outside(outside), m_locale(std::move(locale))
{
}

AssistantTools& AssistantTools::shared()
{
    static DesktopOutside outside;
    static AssistantTools tools(TodayStore::shared(), QuickTimer::shared(), CalendarService::shared(), outside, QLocale());
    return tools;
}

void AssistantTools::call(const QString& name, const QString& arguments, const ToolReply& reply)
{
    const std::optional<QJsonObject> a = ToolRules::arguments(arguments);
    if (!a)
        return reply(ToolRules::badArguments(name));
    if (name == u"addTask")
        return reply(addTask(*a));
    if (name == u"addEvent")
        return addEvent(*a, reply);
    if (name == u"startTimer")
        return reply(startTimer(*a));
    if (name == u"startFocus")
        return reply(startFocus());
    if (name == u"openApp")
        return reply(openApp(*a));
    if (name == u"todayEvents")
        return reply(todayEvents());
    reply(ToolRules::unknownTool(name));
}

QString AssistantTools::addTask(const QJsonObject& a)
{
    const std::optional<QString> title = ToolRules::text(a, QStringLiteral("title"));
    if (!title)
        return ToolRules::badArguments(QStringLiteral("addTask"));
    // A missing reminder is "none"; one of another type is refused.
    std::optional<qint64> minutes = 0;
    if (a.contains(QLatin1String("remindInMinutes")) && !a.value(QLatin1String("remindInMinutes")).isNull())
        minutes = ToolRules::number(a, QStringLiteral("remindInMinutes"));
    if (!minutes)
        return ToolRules::badArguments(QStringLiteral("addTask"));
    if (*minutes > ToolRules::maxReminderMinutes)
        return ToolRules::reminderOutOfRange();
    if (title->trimmed().isEmpty())
        return ToolRules::blankTitle();
    TodayStore& store = m_today;
    const std::optional<QDateTime> remindAt =
        *minutes < 1 ? std::nullopt : std::optional<QDateTime>(store.now().addSecs(*minutes * 60));
    const TodayStore::TaskAdd add = store.addTask(*title, remindAt);
    if (!add.task)
        return ToolRules::blankTitle();
    if (!add.saved.kept())
        return ToolRules::taskNotSaved(*title, add.saved.reason);
    if (*minutes < 1)
        return ToolRules::taskAdded(*title);
    return ToolRules::taskAdded(*title, *minutes);
}

void AssistantTools::addEvent(const QJsonObject& a, const ToolReply& reply)
{
    const std::optional<QString> title = ToolRules::text(a, QStringLiteral("title"));
    const QString date = ToolRules::text(a, QStringLiteral("date")).value_or(QString());
    const QString time = ToolRules::text(a, QStringLiteral("time")).value_or(QString());
    const std::optional<qint64> duration =
        a.contains(QLatin1String("durationMinutes")) ? ToolRules::number(a, QStringLiteral("durationMinutes"))
                                                         : std::optional<qint64>(60);
    if (!title || title->trimmed().isEmpty() || !duration)
        return reply(ToolRules::badArguments(QStringLiteral("addEvent")));
    const QTimeZone zone = m_today.timeZone();
    const std::optional<QDateTime> start = ToolRules::parse(date, time, zone);
    if (!start)
        return reply(ToolRules::dateNotUnderstood(date, time));
    const bool allDay = ToolRules::allDay(time);
    m_outside.addAppointment(*title, *start, *duration, allDay,
                             [reply, title = *title, start = *start, allDay, locale = m_locale](
                                 const Appointments::Result& result) {
                                 if (result.kind == Appointments::Result::Kind::failed)
                                     return reply(result.text);
                                 reply(ToolRules::eventSaved(title, start, allDay,
                                                             result.kind == Appointments::Result::Kind::notion, locale));
                             });
}

QString AssistantTools::startTimer(const QJsonObject& a)
{
    const std::optional<qint64> minutes = ToolRules::number(a, QStringLiteral("minutes"));
    if (!minutes)
        return ToolRules::badArguments(QStringLiteral("startTimer"));
    if (*minutes < ToolRules::minTimerMinutes || *minutes > ToolRules::maxTimerMinutes)
        return ToolRules::timerOutOfRange();
    m_timer.start(double(*minutes));
    return ToolRules::timerStarted(*minutes);
}

QString AssistantTools::startFocus()
{
    m_today.startFocus();
    return ToolRules::focusRunning(m_today.data().focusMinutes);
}

QString AssistantTools::openApp(const QJsonObject& a)
{
    const std::optional<QString> name = ToolRules::text(a, QStringLiteral("name"));
    if (!name)
        return ToolRules::badArguments(QStringLiteral("openApp"));
    const std::optional<DesktopEntry> app = DesktopEntries::byName(*name, m_outside.installedApps());
    if (!app)
        return ToolRules::noApp(*name);
    m_outside.openApp(*app);
    return ToolRules::opening(app->name);
}

QString AssistantTools::todayEvents()
{
    CalendarService& calendar = m_calendar;
    // The list is only as fresh as its last load, which stops with the Today
    // module: read it again first.
    calendar.reload();
    QList<ToolRules::EventLine> events;
    for (const CalendarService::Event& e : calendar.today())
        events.append({e.start, e.allDay, e.title});
    QStringList open;
    for (const TaskItem& task : m_today.openTasks())
        open.append(task.title);
    return ToolRules::todayEvents(calendar.hasFullAccess(), CalendarService::noCalendarText(), events, open,
                                  m_locale, m_today.timeZone());
}
