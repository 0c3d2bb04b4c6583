// The keep-awake inhibitor against logind, mocked with python3-dbusmock on
// the test's own session bus, which stands in for the system bus.

#include "dbus_mock.h"
#include "platform/freedesktop/idle_inhibitor_dbus.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTest>

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString reason = QStringLiteral("Wachhalten");
constexpr int startMs = patience;

int ourInhibitors() { return DBusMock::logindInhibitors(reason); }

/// The desktop portal's Inhibit, which answers with a request whether or not
/// anything behind it keeps the screen on.
class FakeInhibitPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    int calls = 0;
public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString&, uint, const QVariantMap&)
    {
        ++calls;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/%1").arg(calls));
    }
    void Close() {}
};

/// The portal on a connection of its own, as the desktop would run it;
/// optionally with a session manager behind it.
class PortalOnBus {
public:
    explicit PortalOnBus(QString name) : m_name(std::move(name)), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)) {}
    ~PortalOnBus() { QDBusConnection::disconnectFromBus(m_name); }
    bool start(bool sessionManager)
    {
        return m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                    QDBusConnection::ExportAllSlots)
            && m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
            && (!sessionManager || m_bus.registerService(QStringLiteral("org.gnome.SessionManager")));
    }
    FakeInhibitPortal portal;

private:
    QString m_name;
    QDBusConnection m_bus;
};

} // namespace

class TstIdleInhibitorDBus final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void manyTogglesHoldAtMostOneInhibitor();
    void killedHolderLeavesNoInhibitor();
    void holdUntilKilled();
    void portalOnlyWithSomethingBehindIt_data();
    void portalOnlyWithSomethingBehindIt();
    void availableOnlyWithAServiceThatHolds();

private:
    QString m_python;
};

void TstIdleInhibitorDBus::initTestCase()
{
    if (qEnvironmentVariableIsSet("QUELLIX_HOLDER"))
        return;
    QString why;
    m_python = DBusMock::prepare(why);
    if (m_python.isEmpty())
        QSKIP(qPrintable(why));
}

void TstIdleInhibitorDBus::manyTogglesHoldAtMostOneInhibitor()
{
    DBusMock::Service mock;
    QVERIFY(mock.start(m_python, logind, QStringLiteral("logind"), true));
    DBusIdleInhibitor inhibitor(reason);
    // Screen and system kinds in turn, answers arriving in between. A lock
    // given back may still be listed while logind notices its closed
    // descriptor, so each look allows it a moment; a lock never given back
    // stays listed and fails.
    for (int i = 0; i < 1000; ++i) {
        if (i % 2 == 0)
            inhibitor.hold(i % 4 == 0 ? IdleInhibitor::Kind::display : IdleInhibitor::Kind::system);
        else
            inhibitor.release();
        if (i % 10 == 0) {
            QTest::qWait(1);
            QTRY_VERIFY2_WITH_TIMEOUT(ourInhibitors() <= 1, qPrintable(QStringLiteral("after %1 toggles").arg(i)), patience);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), 0, startMs);
    QVERIFY(!inhibitor.held());

    inhibitor.hold(IdleInhibitor::Kind::display);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.held(), startMs);
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), 1, startMs);
    // Holding again, or asking for the other kind and back, still holds one.
    inhibitor.hold(IdleInhibitor::Kind::display);
    inhibitor.hold(IdleInhibitor::Kind::system);
    inhibitor.hold(IdleInhibitor::Kind::display);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.held() && inhibitor.heldKind() == IdleInhibitor::Kind::display, startMs);
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), 1, startMs);
    inhibitor.release();
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), 0, startMs);
}

void TstIdleInhibitorDBus::killedHolderLeavesNoInhibitor()
{
    DBusMock::Service mock;
    QVERIFY(mock.start(m_python, logind, QStringLiteral("logind"), true));
    // This test program again, as a process that holds and waits to be killed.
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELLIX_HOLDER"), QStringLiteral("1"));
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("holdUntilKilled")});
    QVERIFY(holder.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), 1, startMs);
    holder.kill();
    QVERIFY(holder.waitForFinished());
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), 0, startMs);
}

void TstIdleInhibitorDBus::holdUntilKilled()
{
    if (!qEnvironmentVariableIsSet("QUELLIX_HOLDER"))
        QSKIP("the holder process of killedHolderLeavesNoInhibitor");
    DBusIdleInhibitor inhibitor(reason);
    inhibitor.hold(IdleInhibitor::Kind::system);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.held(), startMs);
    QTest::qWait(60000); // the parent kills this process long before
}

void TstIdleInhibitorDBus::portalOnlyWithSomethingBehindIt_data()
{
    QTest::addColumn<bool>("sessionManager");
    QTest::newRow("bare window manager") << false;
    QTest::newRow("GNOME session") << true;
}

void TstIdleInhibitorDBus::portalOnlyWithSomethingBehindIt()
{
    QFETCH(bool, sessionManager);
    DBusMock::Service mock;
    QVERIFY(mock.start(m_python, logind, QStringLiteral("logind"), true));
    PortalOnBus desktop(QStringLiteral("desktop"));
    QVERIFY(desktop.start(sessionManager));
    DBusIdleInhibitor inhibitor(reason);
    inhibitor.hold(IdleInhibitor::Kind::display);
    QTRY_VERIFY_WITH_TIMEOUT(inhibitor.held(), startMs);
    // Without a session manager the portal could only pretend: the lock
    // is logind's.
    QCOMPARE(desktop.portal.calls, sessionManager ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), sessionManager ? 0 : 1, startMs);
    inhibitor.release();
    QTRY_COMPARE_WITH_TIMEOUT(ourInhibitors(), 0, startMs);
}

void TstIdleInhibitorDBus::availableOnlyWithAServiceThatHolds()
{
    // A portal alone, with nothing behind it and no logind: nothing can
    // keep the screen on, so the switch is not offered. The answer is kept
    // between asks and follows logind coming and going.
    PortalOnBus desktop(QStringLiteral("bare"));
    QVERIFY(desktop.start(false));
    DBusIdleInhibitor inhibitor(reason);
    QVERIFY(!inhibitor.available());
    {
        DBusMock::Service mock;
        QVERIFY(mock.start(m_python, logind, QStringLiteral("logind"), true));
        QTRY_VERIFY_WITH_TIMEOUT(inhibitor.available(), startMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!inhibitor.available(), startMs);
}

QTEST_GUILESS_MAIN(TstIdleInhibitorDBus)
#include "tst_idle_inhibitor_dbus.moc"
