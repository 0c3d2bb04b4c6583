#include "platform/calendar_store.h"

#include "core/module_library.h"
#include "platform/eds/eds_module_api.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

/// Opens libquellix_eds on the first call and hands each answer back to the
/// thread that asked. Without the module every call fails in German.
class EdsCalendarStore final : public CalendarStore {
public:
    EdsCalendarStore()
    {
        // Views report every object one by one: one signal per burst.
        m_burst.setSingleShot(true);
        m_burst.setInterval(250);
        connect(&m_burst, &QTimer::timeout, this, &CalendarStore::changed);
    }

    void calendars(Reply<QList<CalendarSource>> reply) override
    {
        if (const EdsModuleApi* eds = module(reply))
            eds->calendars(back(std::move(reply)));
    }

    void events(const std::optional<QStringList>& ids, const QDateTime& from, const QDateTime& to,
                Reply<QList<CalendarItem>> reply) override
    {
        if (const EdsModuleApi* eds = module(reply))
            eds->events(ids, from, to, back(std::move(reply)));
    }

    void addEvent(const QString& title, const QDateTime& start, const QDateTime& end, bool allDay, Done done) override
    {
        const EdsModuleApi* eds = module();
        if (!eds) {
            backDone(std::move(done))(m_error);
            return;
        }
        eds->addEvent(title, start, end, allDay, backDone(std::move(done)));
    }

    void tasks(Reply<QList<CalendarTask>> reply) override
    {
        if (const EdsModuleApi* eds = module(reply))
            eds->tasks(back(std::move(reply)));
    }

    void completeTask(const QString& list, const QString& uid, Done done) override
    {
        const EdsModuleApi* eds = module();
        if (!eds) {
            backDone(std::move(done))(m_error);
            return;
        }
        eds->completeTask(list, uid, backDone(std::move(done)));
    }

private:
    const EdsModuleApi* module()
    {
        if (m_api || !m_error.isEmpty())
            return m_api;
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
            !QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus"))) {
            // Without a session bus the client library would launch one of
            // its own; there is no calendar to find then.
            m_error = noCalendarText();
            return nullptr;
        }
        const auto* api = ModuleLibrary::open<EdsModuleApi>("libquellix_eds.so", edsModuleEntry, edsModuleVersion, nullptr);
        if (!api) {
            m_error = noCalendarText();
            return nullptr;
        }
        m_api = api;
        // The module's thread runs Qt code: it must end while Qt is still
        // whole, not race the program's exit.
        s_stopAtExit = api;
        qAddPostRoutine([] {
            if (!s_stopAtExit->stop(2000))
                qWarning("calendar module: its thread did not end in time");
        });
        QPointer<EdsCalendarStore> self(this);
        m_api->watch([self] {
            QMetaObject::invokeMethod(
                qApp, [self] {
                    if (self)
                        self->m_burst.start();
                },
                Qt::QueuedConnection);
        });
        return m_api;
    }

    template <class T>
    const EdsModuleApi* module(const Reply<T>& reply)
    {
        const EdsModuleApi* api = module();
        if (!api)
            back(reply)({}, m_error);
        return api;
    }

    /// Wraps `reply` so that it runs on this thread, not the module's.
    template <class T>
    Reply<T> back(Reply<T> reply)
    {
        QPointer<QObject> context(this);
        return [context, reply](const T& value, const QString& error) {
            QMetaObject::invokeMethod(
                context ? context.data() : qApp, [reply, value, error] { reply(value, error); }, Qt::QueuedConnection);
        };
    }

    Done backDone(Done done)
    {
        QPointer<QObject> context(this);
        return [context, done](const QString& error) {
            QMetaObject::invokeMethod(
                context ? context.data() : qApp, [done, error] { done(error); }, Qt::QueuedConnection);
        };
    }

    static inline const EdsModuleApi* s_stopAtExit = nullptr;
    const EdsModuleApi* m_api = nullptr;
    QString m_error;
    QTimer m_burst;
};

} // namespace

CalendarStore& CalendarStore::system()
{
    static auto* store = new EdsCalendarStore;
    return *store;
}
