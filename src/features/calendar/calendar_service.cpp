#include "features/calendar/calendar_service.h"

#include "core/prefs.h"
#include "core/repeating_timer.h"
#include "features/calendar/rules/calendar_rules.h"
#include "kit/meeting_links.h"
#include "platform/calendar_store.h"

#include <QPointer>
#include <QTimer>

namespace {

/// What views show of an event: its id, title and start.
bool sameShown(const CalendarService::Event& a, const CalendarService::Event& b)
{
    return a.id == b.id && a.title == b.title && a.start == b.start;
}

bool sameShown(const QList<CalendarService::Event>& a, const QList<CalendarService::Event>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const auto& x, const auto& y) { return sameShown(x, y); });
}

CalendarService::Event toEvent(const CalendarItem& item, const QHash<QString, QColor>& colors)
{
    CalendarService::Event e;
    e.id = item.calendar + QLatin1Char('\n') + item.uid + QLatin1Char('\n') + item.recurrenceId;
    e.title = item.title.value_or(QStringLiteral("Ohne Titel"));
    e.start = item.start;
    e.end = item.end;
    e.allDay = item.allDay;
    if (colors.contains(item.calendar))
        e.color = colors.value(item.calendar);
    if (const auto link = MeetingLinks::find({item.url, item.location, item.notes}))
        e.meeting = CalendarService::Meeting{MeetingLinks::rawValue(link->service), link->url};
    return e;
}

} // namespace

CalendarService& CalendarService::shared()
{
    static auto* instance = new CalendarService;
    return *instance;
}

QString CalendarService::noCalendarText()
{
    return CalendarStore::noCalendarText();
}

void CalendarService::setStore(CalendarStore* store)
{
    disconnect(m_changes);
    m_store = store;
    if (m_timer)
        m_changes = connect(&this->store(), &CalendarStore::changed, this, &CalendarService::reload);
}

void CalendarService::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

CalendarStore& CalendarService::store()
{
    return m_store ? *m_store : CalendarStore::system();
}

void CalendarService::start()
{
    if (m_timer)
        return;
    m_changes = connect(&store(), &CalendarStore::changed, this, &CalendarService::reload);
    m_timer = RepeatingTimer::every(60, this, [this] { reload(); });
}

void CalendarService::refreshIfStale()
{
    if (!m_loaded.isValid() || m_loaded.secsTo(QDateTime::currentDateTimeUtc()) >= 60)
        reload();
}

void CalendarService::stop()
{
    delete m_timer;
    m_timer = nullptr;
    disconnect(m_changes);
}

void CalendarService::reload()
{
    // One load at a time; a reload asked for meanwhile runs once after it.
    if (m_loading) {
        m_again = true;
        return;
    }
    m_loading = true;
    load();
}

void CalendarService::load()
{
    QPointer<CalendarService> self(this);
    auto finish = [self] {
        if (!self)
            return;
        self->m_loading = false;
        self->m_loaded = QDateTime::currentDateTimeUtc();
        Q_EMIT self->reloaded();
        if (std::exchange(self->m_again, false))
            self->reload();
    };
    store().calendars([self, finish](const QList<CalendarSource>& sources, const QString& error) {
        if (!self)
            return;
        if (!error.isEmpty() || sources.isEmpty()) {
            self->setAccess(Access::restricted);
            self->setToday({});
            self->setNext(std::nullopt);
            finish();
            return;
        }
        self->setAccess(Access::fullAccess);
        QStringList titles;
        for (const CalendarSource& s : sources)
            titles.append(s.title);
        QList<Calendar> calendars;
        for (qsizetype i : CalendarRules::titleOrder(titles))
            calendars.append({sources.at(i).id, sources.at(i).title});
        self->setCalendars(calendars);

        QHash<QString, QColor> colors;
        for (const CalendarSource& s : sources) {
            if (const auto name = CalendarRules::colorName(s.color))
                colors.insert(s.id, QColor(*name));
        }
        // An empty selection means every calendar; calendars chosen once but
        // gone since narrow it to nothing, never to all.
        const StringSet selected = Prefs::shared().selectedCalendarIDs();
        std::optional<QStringList> ids;
        if (!selected.isEmpty())
            ids = QStringList(selected.cbegin(), selected.cend());
        const QDateTime now = self->m_now ? self->m_now() : QDateTime::currentDateTime();
        const CalendarRules::Window w = CalendarRules::window(now);
        self->store().events(ids, w.startOfToday, w.until,
                             [self, finish, colors, now](const QList<CalendarItem>& items, const QString&) {
                                 if (!self)
                                     return;
                                 QList<CalendarRules::Span> spans;
                                 for (const CalendarItem& item : items)
                                     spans.append({item.start, item.end, item.allDay});
                                 const QList<qsizetype> order = CalendarRules::byStart(spans);
                                 QList<Event> today;
                                 for (qsizetype i : CalendarRules::today(spans, order, now))
                                     today.append(toEvent(items.at(i), colors));
                                 std::optional<Event> next;
                                 if (const auto i = CalendarRules::next(spans, order, now))
                                     next = toEvent(items.at(*i), colors);
                                 self->setToday(today);
                                 self->setNext(next);
                                 finish();
                             });
    });
}

std::optional<CalendarService::Meeting> CalendarService::meetingOf(const QString& id) const
{
    if (m_next && m_next->id == id)
        return m_next->meeting;
    for (const Event& e : m_today) {
        if (e.id == id)
            return e.meeting;
    }
    return std::nullopt;
}

void CalendarService::setAccess(Access access)
{
    if (m_access == access)
        return;
    m_access = access;
    Q_EMIT accessChanged();
}

void CalendarService::setCalendars(const QList<Calendar>& calendars)
{
    if (m_calendars == calendars)
        return;
    m_calendars = calendars;
    Q_EMIT calendarsChanged();
}

void CalendarService::setToday(const QList<Event>& events)
{
    const bool shown = sameShown(m_today, events);
    m_today = events;
    if (!shown)
        Q_EMIT todayChanged();
}

void CalendarService::setNext(const std::optional<Event>& event)
{
    const bool shown = event.has_value() == m_next.has_value() && (!event || sameShown(*event, *m_next));
    m_next = event;
    if (!shown)
        Q_EMIT nextChanged();
}
