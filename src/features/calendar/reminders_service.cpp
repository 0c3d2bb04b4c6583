#include "features/calendar/reminders_service.h"

#include "platform/calendar_store.h"
#include "platform/wall_clock_timer.h"

#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>

RemindersService& RemindersService::shared()
{
    static auto* instance = new RemindersService;
    return *instance;
}

RemindersService::RemindersService(CalendarStore* store, QObject* parent) : QObject(parent), m_store(store)
{
}

CalendarStore& RemindersService::store()
{
    return m_store ? *m_store : CalendarStore::system();
}

void RemindersService::start()
{
    if (m_running)
        return;
    m_running = true;
    m_changes = connect(&store(), &CalendarStore::changed, this, &RemindersService::reload);
    // The task lists open on first need: now when the tile is on screen,
    // else when it comes up or the store reports a change.
    if (m_wanted)
        reload();
    arm();
}

QDateTime RemindersService::nextChange() const
{
    return m_due ? m_due->moment() : QDateTime();
}

QDateTime RemindersService::nextChange(const QList<Item>& items, const QDateTime& now)
{
    QDateTime next;
    for (const Item& item : items) {
        if (!item.due)
            continue;
        // The day changes for every dated entry ("morgen" becomes the time).
        const QDateTime midnight = now.toLocalTime().date().addDays(1).startOfDay();
        for (const QDateTime& moment : {*item.due, midnight}) {
            if (moment > now && (!next.isValid() || moment < next))
                next = moment;
        }
    }
    return next;
}

void RemindersService::arm()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next = m_running ? nextChange(m_items, now) : QDateTime();
    if (!next.isValid()) {
        if (m_due)
            m_due->stop();
        return;
    }
    if (!m_due) {
        m_due = new WallClockTimer(this);
        connect(m_due, &WallClockTimer::timeout, this, [this] {
            Q_EMIT changed();
            arm();
        });
    }
    m_due->startAt(next, now);
}

void RemindersService::shown()
{
    m_wanted = true;
    if (!m_loaded)
        reload();
}

void RemindersService::stop()
{
    m_running = false;
    arm();
    disconnect(m_changes);
}

void RemindersService::reload()
{
    QPointer<RemindersService> self(this);
    const quint64 number = ++m_asked;
    store().tasks([self, number](const QList<CalendarTask>& tasks, const QString& error) {
        if (!self || number <= self->m_applied)
            return;
        self->m_applied = number;
        // A task ticked off after this reload was asked for is done already.
        QSet<QString> ticked;
        for (auto it = self->m_ticked.begin(); it != self->m_ticked.end();) {
            if (it.value() >= number) {
                ticked.insert(it.key());
                ++it;
            } else {
                it = self->m_ticked.erase(it);
            }
        }
        if (!error.isEmpty()) {
            // The last answer wins; without a store nothing is shown.
            self->m_access = false;
            self->m_items.clear();
            self->arm();
            Q_EMIT self->changed();
            return;
        }
        QList<Item> all;
        QHash<QString, Item> known;
        for (const CalendarTask& t : tasks) {
            if (ticked.contains(t.list + u'\n' + t.uid))
                continue;
            Item item{t.list + u'\n' + t.uid, t.title.trimmed().isEmpty() ? QStringLiteral("Ohne Titel") : t.title,
                      t.due && t.due->isValid() ? t.due : std::nullopt, t.list};
            known.insert(item.id, item);
            all.append(item);
        }
        // Overdue first, then by due time, undated last; ties keep the store's order.
        std::stable_sort(all.begin(), all.end(), [](const Item& a, const Item& b) {
            if (!a.due || !b.due)
                return a.due.has_value() && !b.due.has_value();
            return *a.due < *b.due;
        });
        self->m_access = true;
        self->m_loaded = true;
        self->m_known = known;
        self->m_items = all.mid(0, maxItems);
        self->arm();
        Q_EMIT self->changed();
    });
}

void RemindersService::complete(const Item& item)
{
    const auto it = m_known.constFind(item.id);
    if (it == m_known.constEnd())
        return;
    const Item task = *it;
    const QString uid = task.id.section(u'\n', 1);
    QPointer<RemindersService> self(this);
    store().completeTask(task.list, uid, [self, id = task.id](const QString& error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            self->m_failed = true;
        } else {
            self->m_ticked.insert(id, self->m_asked);
            self->m_items.erase(std::remove_if(self->m_items.begin(), self->m_items.end(),
                                               [&id](const Item& i) { return i.id == id; }),
                                self->m_items.end());
        }
        Q_EMIT self->changed();
    });
}

QString RemindersService::dueText(const std::optional<QDateTime>& due, const QDateTime& now)
{
    if (!due)
        return QStringLiteral("irgendwann");
    if (*due < now)
        return QStringLiteral("überfällig");
    const QDateTime local = due->toLocalTime();
    const QDate today = now.toLocalTime().date();
    if (local.date() == today)
        return QLocale().toString(local.time(), QLocale::ShortFormat);
    if (local.date() == today.addDays(1))
        return QStringLiteral("morgen");
    return QLocale().toString(local.date(), QStringLiteral("d. MMM yyyy"));
}
