// The calendar module's thread ends when asked, even while the calendar
// service it waits for never answers: the program's exit must not leave it
// running into Qt's torn-down globals (a crash at quit).

#include "core/module_library.h"
#include "platform/calendar_store.h"
#include "platform/eds/eds_module_api.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

namespace {

/// Owns the source registry's name and takes every call without answering.
class SilentRegistry final : public QDBusVirtualObject {
public:
    QStringList calls;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        calls << message.member();
        return true;
    }
};

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestEdsStop final : public QObject {
    Q_OBJECT

    SilentRegistry m_registry;

private Q_SLOTS:
    void stopEndsTheThreadWhileTheServiceHangs()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus of the test's own");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_registry, QDBusConnection::SubPath));
        QVERIFY(bus.registerService(QStringLiteral("org.gnome.evolution.dataserver.Sources5")));
        QString why;
        const auto* api = ModuleLibrary::open<EdsModuleApi>("libquellix_eds.so", edsModuleEntry, edsModuleVersion, &why);
        QVERIFY2(api, qPrintable(why));

        const int before = threadCount();
        bool answered = false;
        QString error;
        CalendarStore::system().calendars([&](const QList<CalendarSource>&, const QString& e) {
            answered = true;
            error = e;
        });
        // The module's thread is now stuck in the registry's first call.
        QTRY_VERIFY_WITH_TIMEOUT(!m_registry.calls.isEmpty(), patience);
        QVERIFY(threadCount() > before);
        // Its answer comes only through a call queued to this thread; one
        // queued now runs after any queued before it.
        const auto later = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(this, [later] { *later = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(*later, patience);
        QVERIFY(!answered);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(api->stop(5000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // The cancelled wait still answers, with the reason.
        QTRY_VERIFY_WITH_TIMEOUT(answered, patience);
        QVERIFY(!error.isEmpty());
        // Nothing runs any more: a later call starts no thread and no job.
        // The worker starts with the call that needs it, so a thread of its
        // own would be there when the call returns; without one no job can
        // reach the registry.
        const int calls = int(m_registry.calls.size());
        const int threads = threadCount();
        CalendarStore::system().calendars([](const QList<CalendarSource>&, const QString&) {});
        QVERIFY2(threadCount() <= threads, "a call after the stop started a thread");
        QCOMPARE(int(m_registry.calls.size()), calls);
        QVERIFY(api->stop(0));
    }
};

QTEST_GUILESS_MAIN(TestEdsStop)
#include "tst_eds_stop.moc"
