// Evolution Data Server behind the platform library's calendar store. The
// client library is synchronous over D-Bus and needs a running GLib loop for
// its views, so everything here runs on one thread of its own with its own
// main context; callers get their answers through the functions they pass.
#include "platform/eds/eds_module_api.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <QHash>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

/// Text the library hands over to be freed.
QString takeText(gchar* s)
{
    const QString out = text(s);
    g_free(s);
    return out;
}

QString errorText(const GError* error, const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                         error ? QString::fromUtf8(error->message) : QStringLiteral("unbekannter Fehler"));
}

/// The zone a floating time is read in: the user's own.
ICalTimezone* localZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    ICalTimezone* zone = id.isEmpty() ? nullptr : i_cal_timezone_get_builtin_timezone(id.constData());
    return zone ? zone : i_cal_timezone_get_utc_timezone();
}

QDateTime toDateTime(ICalTime* t, bool* isDate)
{
    *isDate = i_cal_time_is_date(t);
    if (*isDate)
        return QDateTime(QDate(i_cal_time_get_year(t), i_cal_time_get_month(t), i_cal_time_get_day(t)), QTime(0, 0));
    ICalTimezone* zone = i_cal_time_get_timezone(t);
    if (!zone && !i_cal_time_is_utc(t)) {
        // Floating: the same wall-clock time wherever the user is.
        return QDateTime(QDate(i_cal_time_get_year(t), i_cal_time_get_month(t), i_cal_time_get_day(t)),
                         QTime(i_cal_time_get_hour(t), i_cal_time_get_minute(t), i_cal_time_get_second(t)));
    }
    return QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet_with_zone(t, zone)), QTimeZone::utc())
        .toLocalTime();
}

class Worker {
public:
    /// The one worker, on its own thread; only jobs call this.
    static Worker& shared() { return *s_worker; }

    /// Runs `job` on the worker thread, which starts on the first job;
    /// never once the module has stopped.
    static void run(std::function<void()> job)
    {
        Worker* w = nullptr;
        {
            std::lock_guard lock(s_mutex);
            if (s_closed)
                return;
            if (!s_worker)
                s_worker = new Worker;
            w = s_worker;
        }
        w->post(std::move(job));
    }

    /// Ends the worker thread if it runs: what it waits for is cancelled, the
    /// jobs still queued are dropped, and no further job runs. True once the
    /// thread has ended, false when it did not within `waitMs`. Afterwards
    /// no code of this module runs any more, so the program may tear down
    /// what the jobs use (Qt's globals at exit).
    static bool stop(int waitMs)
    {
        Worker* w = nullptr;
        {
            std::lock_guard lock(s_mutex);
            s_closed = true;
            w = s_worker;
        }
        if (!w)
            return true;
        w->m_stopped = true;
        g_cancellable_cancel(w->m_cancel);
        g_main_loop_quit(w->m_loop);
        g_main_context_wakeup(w->m_context); // ends a job's wait for the registry
        std::unique_lock lock(w->m_endMutex);
        return w->m_endCv.wait_for(lock, std::chrono::milliseconds(waitMs), [w] { return w->m_ended; });
    }

    /// Passed to every call that waits on the calendar service.
    GCancellable* cancellable() const { return m_cancel; }

    void post(std::function<void()> job)
    {
        auto* heap = new std::function<void()>(std::move(job));
        g_main_context_invoke_full(
            m_context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                s_worker->dispatch(std::move(*static_cast<std::function<void()>*>(data)));
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    void setWatcher(std::function<void()> changed) { m_changed = std::move(changed); }

    /// Runs one job, unless stopped. A job that waits for the registry
    /// iterates the context meanwhile; jobs arriving then run after it, in
    /// their order, never inside it.
    void dispatch(std::function<void()> job)
    {
        if (m_stopped)
            return;
        if (m_busy) {
            m_deferred.push_back(std::move(job));
            return;
        }
        m_busy = true;
        job();
        while (!m_deferred.empty() && !m_stopped) {
            std::function<void()> next = std::move(m_deferred.front());
            m_deferred.pop_front();
            next();
        }
        m_busy = false;
    }

    // Everything below runs on the worker thread.

    /// The source registry, connected on first need and again after a
    /// failure (the registry service may start later than the program).
    /// Its library waits for the service without heeding a cancel, so it is
    /// connected asynchronously: the wait here ends when the module stops.
    ESourceRegistry* registry(QString* error)
    {
        if (m_registry)
            return m_registry;
        struct Pending {
            bool done = false;
            ESourceRegistry* registry = nullptr;
            GError* error = nullptr;
        };
        // Owned by the answer, which may come after the module stopped.
        auto* pending = new Pending;
        e_source_registry_new(
            m_cancel,
            [](GObject*, GAsyncResult* result, gpointer data) {
                auto* p = static_cast<Pending*>(data);
                p->registry = e_source_registry_new_finish(result, &p->error);
                p->done = true;
            },
            pending);
        while (!pending->done && !m_stopped)
            g_main_context_iteration(m_context, TRUE);
        if (!pending->done) {
            *error = QStringLiteral("Kalenderdienst nicht erreichbar: das Programm wird beendet");
            return nullptr; // the answer is never dispatched now; its memory goes with the process
        }
        m_registry = pending->registry;
        GError* e = pending->error;
        delete pending;
        if (!m_registry) {
            *error = errorText(e, "Kalenderdienst nicht erreichbar");
            g_clear_error(&e);
            return nullptr;
        }
        for (const char* name : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
            g_signal_connect(m_registry, name, G_CALLBACK(+[](ESourceRegistry*, ESource* source, gpointer self) {
                                 static_cast<Worker*>(self)->sourceChanged(source);
                             }),
                             this);
        return m_registry;
    }

    QList<ESource*> sources(const char* extension, QString* error)
    {
        QList<ESource*> out;
        ESourceRegistry* r = registry(error);
        if (!r)
            return out;
        GList* list = e_source_registry_list_enabled(r, extension);
        for (GList* l = list; l; l = l->next)
            out.append(E_SOURCE(g_object_ref(l->data)));
        g_list_free_full(list, g_object_unref);
        return out;
    }

    static void release(QList<ESource*>& list)
    {
        for (ESource* s : list)
            g_object_unref(s);
        list.clear();
    }

    /// The client of `source`, connected once and kept with a view that
    /// reports its changes.
    ECalClient* client(ESource* source, ECalClientSourceType type, QString* error)
    {
        const QString uid = text(e_source_get_uid(source));
        if (ECalClient* c = m_clients.value(uid))
            return c;
        GError* e = nullptr;
        // Not waiting for a backend to be online: a remote calendar answers
        // from its cache at once and its view reports what arrives later.
        EClient* opened = e_cal_client_connect_sync(source, type, guint32(-1), m_cancel, &e);
        if (!opened) {
            *error = errorText(e, "Kalender nicht erreichbar");
            g_clear_error(&e);
            return nullptr;
        }
        auto* c = E_CAL_CLIENT(opened);
        e_cal_client_set_default_timezone(c, localZone());
        m_clients.insert(uid, c);
        ECalClientView* view = nullptr;
        if (e_cal_client_get_view_sync(c, "#t", &view, m_cancel, nullptr) && view) {
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            for (const char* name : {"objects-added", "objects-modified", "objects-removed"})
                g_signal_connect(view, name, G_CALLBACK(+[](ECalClientView*, gpointer, gpointer self) {
                                     static_cast<Worker*>(self)->notify();
                                 }),
                                 this);
            e_cal_client_view_start(view, nullptr);
            m_views.insert(uid, view);
        }
        return c;
    }

    void sourceChanged(ESource* source)
    {
        // A changed source may point elsewhere now: connect it afresh.
        const QString uid = text(e_source_get_uid(source));
        if (ECalClientView* view = m_views.take(uid)) {
            e_cal_client_view_stop(view, nullptr);
            g_object_unref(view);
        }
        if (ECalClient* c = m_clients.take(uid))
            g_object_unref(c);
        notify();
    }

    void notify()
    {
        if (m_changed)
            m_changed();
    }

private:
    Worker()
    {
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        m_cancel = g_cancellable_new();
        std::mutex m;
        std::condition_variable cv;
        bool running = false;
        m_thread = std::thread([&] {
            g_main_context_push_thread_default(m_context);
            {
                std::lock_guard lock(m);
                running = true;
            }
            cv.notify_one();
            g_main_loop_run(m_loop);
            std::lock_guard ended(m_endMutex);
            m_ended = true;
            m_endCv.notify_all();
        });
        m_thread.detach();
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return running; });
    }

    static inline std::mutex s_mutex;
    static inline bool s_closed = false;
    static inline Worker* s_worker = nullptr;

    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GCancellable* m_cancel = nullptr;
    std::atomic_bool m_stopped = false;
    bool m_busy = false;
    std::deque<std::function<void()>> m_deferred;
    std::mutex m_endMutex;
    std::condition_variable m_endCv;
    bool m_ended = false;
    std::thread m_thread;
    ESourceRegistry* m_registry = nullptr;
    QHash<QString, ECalClient*> m_clients;
    QHash<QString, ECalClientView*> m_views;
    std::function<void()> m_changed;
};

QString colorOf(ESource* source)
{
    if (!e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR))
        return {};
    auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
    gchar* color = e_source_selectable_dup_color(selectable);
    const QString out = text(color);
    g_free(color);
    return out;
}

QString propertyText(ICalComponent* comp, ICalPropertyKind kind)
{
    ICalProperty* p = i_cal_component_get_first_property(comp, kind);
    if (!p)
        return {};
    const QString out = takeText(i_cal_property_get_value_as_string(p));
    g_object_unref(p);
    return out;
}

struct Collect {
    QString calendar;
    QList<CalendarItem>* items;
};

gboolean addInstance(ICalComponent* comp, ICalTime* start, ICalTime* end, gpointer data, GCancellable*, GError**)
{
    auto* collect = static_cast<Collect*>(data);
    CalendarItem item;
    item.calendar = collect->calendar;
    item.uid = text(i_cal_component_get_uid(comp));
    if (ICalTime* rid = i_cal_component_get_recurrenceid(comp)) {
        if (!i_cal_time_is_null_time(rid))
            item.recurrenceId = takeText(i_cal_time_as_ical_string(rid));
        g_object_unref(rid);
    }
    if (item.recurrenceId.isEmpty() && e_cal_util_component_has_recurrences(comp)) {
        // Instances of a repeating event are told apart by their own start.
        item.recurrenceId = takeText(i_cal_time_as_ical_string(start));
    }
    if (ICalProperty* summary = i_cal_component_get_first_property(comp, I_CAL_SUMMARY_PROPERTY)) {
        item.title = text(i_cal_component_get_summary(comp));
        g_object_unref(summary);
    }
    bool isDate = false;
    item.start = toDateTime(start, &isDate);
    item.allDay = isDate;
    bool endDate = false;
    item.end = toDateTime(end, &endDate);
    if (!item.end.isValid() || item.end < item.start)
        item.end = item.allDay ? item.start.addDays(1) : item.start;
    item.url = propertyText(comp, I_CAL_URL_PROPERTY);
    item.location = text(i_cal_component_get_location(comp));
    item.notes = text(i_cal_component_get_description(comp));
    collect->items->append(item);
    return TRUE;
}

ICalTime* icalTime(const QDateTime& when, bool dateOnly)
{
    if (dateOnly) {
        const QDate d = when.toLocalTime().date();
        ICalTime* t = i_cal_time_new_null_time();
        i_cal_time_set_date(t, d.year(), d.month(), d.day());
        i_cal_time_set_is_date(t, TRUE);
        return t;
    }
    return i_cal_time_new_from_timet_with_zone(time_t(when.toSecsSinceEpoch()), FALSE,
                                               i_cal_timezone_get_utc_timezone());
}

const EdsModuleApi api{
    edsModuleVersion,
    [](CalendarStore::Reply<QList<CalendarSource>> reply) {
        Worker::run([reply] {
            QString error;
            QList<ESource*> list = Worker::shared().sources(E_SOURCE_EXTENSION_CALENDAR, &error);
            QList<CalendarSource> out;
            for (ESource* s : list)
                out.append({text(e_source_get_uid(s)), text(e_source_get_display_name(s)), colorOf(s)});
            Worker::release(list);
            reply(out, error);
        });
    },
    [](std::optional<QStringList> ids, QDateTime from, QDateTime to, CalendarStore::Reply<QList<CalendarItem>> reply) {
        Worker::run([ids, from, to, reply] {
            QString error;
            QList<ESource*> list = Worker::shared().sources(E_SOURCE_EXTENSION_CALENDAR, &error);
            QList<CalendarItem> items;
            for (ESource* s : list) {
                const QString uid = text(e_source_get_uid(s));
                if (ids && !ids->contains(uid))
                    continue;
                QString clientError;
                ECalClient* c = Worker::shared().client(s, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, &clientError);
                if (!c)
                    continue; // One unreachable calendar must not hide the others.
                Collect collect{uid, &items};
                e_cal_client_generate_instances_sync(c, time_t(from.toSecsSinceEpoch()), time_t(to.toSecsSinceEpoch()),
                                                     Worker::shared().cancellable(), addInstance, &collect);
            }
            Worker::release(list);
            reply(items, error);
        });
    },
    [](QString title, QDateTime start, QDateTime end, bool allDay, CalendarStore::Done done) {
        Worker::run([title, start, end, allDay, done] {
            QString error;
            ESourceRegistry* r = Worker::shared().registry(&error);
            ESource* source = r ? e_source_registry_ref_default_calendar(r) : nullptr;
            if (!source) {
                done(CalendarStore::noCalendarText());
                return;
            }
            ECalClient* c = Worker::shared().client(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, &error);
            g_object_unref(source);
            if (!c) {
                done(CalendarStore::noCalendarText());
                return;
            }
            ICalComponent* event = i_cal_component_new_vevent();
            gchar* uid = e_util_generate_uid();
            i_cal_component_set_uid(event, uid);
            g_free(uid);
            i_cal_component_set_summary(event, title.toUtf8().constData());
            ICalTime* dtstart = icalTime(start, allDay);
            ICalTime* dtend = allDay ? i_cal_time_clone(dtstart) : icalTime(end, false);
            if (allDay)
                i_cal_time_adjust(dtend, 1, 0, 0, 0);
            i_cal_component_set_dtstart(event, dtstart);
            i_cal_component_set_dtend(event, dtend);
            g_object_unref(dtstart);
            g_object_unref(dtend);
            GError* e = nullptr;
            const bool ok = e_cal_client_create_object_sync(c, event, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                            Worker::shared().cancellable(), &e);
            g_object_unref(event);
            done(ok ? QString() : QString::fromUtf8(e ? e->message : "unbekannter Fehler"));
            g_clear_error(&e);
        });
    },
    [](CalendarStore::Reply<QList<CalendarTask>> reply) {
        Worker::run([reply] {
            QString error;
            QList<ESource*> list = Worker::shared().sources(E_SOURCE_EXTENSION_TASK_LIST, &error);
            QList<CalendarTask> out;
            for (ESource* s : list) {
                const QString listId = text(e_source_get_uid(s));
                ECalClient* c = Worker::shared().client(s, E_CAL_CLIENT_SOURCE_TYPE_TASKS, &error);
                GSList* objects = nullptr;
                if (!c || !e_cal_client_get_object_list_sync(c, "(not (is-completed?))", &objects,
                                                            Worker::shared().cancellable(), nullptr))
                    continue;
                for (GSList* o = objects; o; o = o->next) {
                    auto* comp = static_cast<ICalComponent*>(o->data);
                    CalendarTask task{listId, text(i_cal_component_get_uid(comp)),
                                      text(i_cal_component_get_summary(comp)), std::nullopt};
                    if (ICalProperty* p = i_cal_component_get_first_property(comp, I_CAL_DUE_PROPERTY)) {
                        ICalTime* due = i_cal_property_get_due(p);
                        bool isDate = false;
                        task.due = toDateTime(due, &isDate);
                        g_object_unref(due);
                        g_object_unref(p);
                    }
                    out.append(task);
                }
                g_slist_free_full(objects, g_object_unref);
            }
            Worker::release(list);
            reply(out, error);
        });
    },
    [](QString listId, QString uid, CalendarStore::Done done) {
        Worker::run([listId, uid, done] {
            QString error;
            ESourceRegistry* r = Worker::shared().registry(&error);
            ESource* source = r ? e_source_registry_ref_source(r, listId.toUtf8().constData()) : nullptr;
            if (!source) {
                done(error.isEmpty() ? QStringLiteral("Die Aufgabenliste gibt es nicht mehr.") : error);
                return;
            }
            ECalClient* c = Worker::shared().client(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS, &error);
            g_object_unref(source);
            ICalComponent* comp = nullptr;
            GError* e = nullptr;
            if (!c || !e_cal_client_get_object_sync(c, uid.toUtf8().constData(), nullptr, &comp,
                                                       Worker::shared().cancellable(), &e)) {
                done(error.isEmpty() ? errorText(e, "Aufgabe nicht gefunden") : error);
                g_clear_error(&e);
                return;
            }
            i_cal_component_set_status(comp, I_CAL_STATUS_COMPLETED);
            ICalTime* now = i_cal_time_new_current_with_zone(i_cal_timezone_get_utc_timezone());
            e_cal_util_component_remove_property_by_kind(comp, I_CAL_COMPLETED_PROPERTY, TRUE);
            e_cal_util_component_remove_property_by_kind(comp, I_CAL_PERCENTCOMPLETE_PROPERTY, TRUE);
            i_cal_component_take_property(comp, i_cal_property_new_completed(now));
            i_cal_component_take_property(comp, i_cal_property_new_percentcomplete(100));
            g_object_unref(now);
            const bool ok =
                e_cal_client_modify_object_sync(c, comp, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                                Worker::shared().cancellable(), &e);
            g_object_unref(comp);
            done(ok ? QString() : errorText(e, "Aufgabe nicht gespeichert"));
            g_clear_error(&e);
        });
    },
    [](std::function<void()> changed) {
        Worker::run([changed] { Worker::shared().setWatcher(changed); });
    },
    [](int waitMs) { return Worker::stop(waitMs); },
};

} // namespace

extern "C" QUELLIX_EXPORT const EdsModuleApi* quellix_eds_module() { return &api; }
