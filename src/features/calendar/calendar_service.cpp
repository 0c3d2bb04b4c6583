#include "features/calendar/calendar_service.h"

#include "core/prefs.h"
#include "features/calendar/rules/calendar_rules.h"
#include "kit/meeting_links.h"
#include "platform/calendar_store.h"
#include "platform/wall_clock_timer.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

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

/// How far past the query window a load reads: the timer answers from it
/// as events move into the window, and loads again only an hour later.
constexpr qint64 lookaheadSecs = 3600;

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
    m_holds = false;
    if (m_started)
        m_changes = connect(&this->store(), &CalendarStore::changed, this, [this] {
            m_holds = false;
            reload();
        });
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
    if (m_started)
        return;
    m_started = true;
    m_holds = false;
    m_changes = connect(&store(), &CalendarStore::changed, this, [this] {
        m_holds = false;
        reload();
    });
    if (!m_due) {
        m_due = new WallClockTimer(this);
        connect(m_due, &WallClockTimer::timeout, this, &CalendarService::tick);
    }
    if (!m_loaded.isValid() && !m_loading) {
        m_firstLoad = new QTimer(this);
        m_firstLoad->setSingleShot(true);
        connect(m_firstLoad, &QTimer::timeout, this, &CalendarService::refreshIfStale);
        m_firstLoad->start(m_firstLoadDelayMs);
    }
}

QDateTime CalendarService::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

void CalendarService::tick()
{
    const QDateTime at = now();
    const CalendarRules::Window w = CalendarRules::window(at);
    if (m_holds && !m_loading && w.startOfToday == m_loadedFrom && w.until <= m_loadedUntil
        && Prefs::shared().selectedCalendarIDs() == m_loadedSelection) {
        publish(at);
        arm(at);
        return;
    }
    reload();
}

QDateTime CalendarService::nextDue(const QDateTime& at) const
{
    if (!m_holds)
        return m_access == Access::fullAccess ? at.addSecs(retrySeconds) : QDateTime();
    constexpr qint64 day = 24 * 3600;
    // A new day loads afresh, and so does a window that reaches past the load.
    QDateTime due = std::min(CalendarRules::window(at).startOfTomorrow, m_loadedUntil.addSecs(-day));
    auto consider = [&](const QDateTime& moment) {
        if (moment.isValid() && moment > at && moment < due)
            due = moment;
    };
    for (const Event& e : m_loadedEvents) {
        consider(e.start);
        consider(e.end);
        // It comes into the window 24 hours before it begins.
        consider(e.start.addSecs(-day));
    }
    return due > at ? due : at.addSecs(1);
}

void CalendarService::arm(const QDateTime& at)
{
    if (!m_due)
        return;
    m_dueAt = m_started && !m_loading ? nextDue(at) : QDateTime();
    if (!m_dueAt.isValid()) {
        m_due->stop();
        return;
    }
    m_due->startAt(m_dueAt, at);
}

void CalendarService::publish(const QDateTime& at)
{
    // The load reached past the window; what lies beyond it waits for its time.
    const QDateTime until = CalendarRules::window(at).until;
    QList<qsizetype> inWindow;
    QList<CalendarRules::Span> spans;
    for (qsizetype i = 0; i < m_loadedEvents.size(); ++i) {
        const Event& e = m_loadedEvents.at(i);
        if (e.start < until) {
            inWindow.append(i);
            spans.append({e.start, e.end, e.allDay});
        }
    }
    const QList<qsizetype> order = CalendarRules::byStart(spans);
    QList<Event> today;
    for (qsizetype i : CalendarRules::today(spans, order, at))
        today.append(m_loadedEvents.at(inWindow.at(i)));
    std::optional<Event> next;
    if (const auto i = CalendarRules::next(spans, order, at))
        next = m_loadedEvents.at(inWindow.at(*i));
    setToday(today);
    setNext(next);
}

void CalendarService::refreshIfStale()
{
    if (!m_loaded.isValid() || m_loaded.secsTo(QDateTime::currentDateTimeUtc()) >= 60)
        reload();
}

void CalendarService::stop()
{
    m_started = false;
    if (m_due)
        m_due->stop();
    m_dueAt = QDateTime();
    delete m_firstLoad;
    m_firstLoad = nullptr;
    disconnect(m_changes);
    m_holds = false;
}

void CalendarService::reload()
{
    // One load at a time; a reload asked for meanwhile runs once after it.
    if (m_loading) {
        m_again = true;
        return;
    }
    m_loading = true;
    // The load sets the timer when it is done.
    if (m_due)
        m_due->stop();
    m_dueAt = QDateTime();
    load();
}

void CalendarService::load()
{
    m_holds = false;
    QPointer<CalendarService> self(this);
    auto finish = [self] {
        if (!self)
            return;
        self->m_loading = false;
        self->m_loaded = QDateTime::currentDateTimeUtc();
        const bool again = std::exchange(self->m_again, false);
        if (!again)
            self->arm(self->now());
        Q_EMIT self->reloaded();
        if (again)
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
        const QDateTime now = self->now();
        const CalendarRules::Window w = CalendarRules::window(now);
        const QDateTime until = w.until.addSecs(lookaheadSecs);
        self->store().events(ids, w.startOfToday, until,
                             [self, finish, colors, now, selected, from = w.startOfToday,
                              until](const QList<CalendarItem>& items, const QString& failure) {
                                 if (!self)
                                     return;
                                 QList<Event> events;
                                 for (const CalendarItem& item : items)
                                     events.append(toEvent(item, colors));
                                 self->m_loadedEvents = events;
                                 self->m_loadedFrom = from;
                                 self->m_loadedUntil = until;
                                 self->m_loadedSelection = selected;
                                 // A change reported while loading may have missed this answer.
                                 self->m_holds = failure.isEmpty() && !self->m_again;
                                 self->publish(now);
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
