// Global shortcuts through the desktop portal, against a python3-dbusmock
// portal (tests/data/platform/global_shortcuts_portal.py) on the test's own
// session bus.

#include "core/defaults.h"
#include "core/hot_keys.h"
#include "dbus_mock.h"
#include "platform/freedesktop/global_shortcuts_portal.h"
#include "support/patience.h"

#include <QDBusArgument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString notice = QStringLiteral("Kurzbefehle gehen hier nicht.");
constexpr int waitMs = patience;

QString templateFile() { return QStringLiteral(QUELLIX_TEST_DATA "/platform/global_shortcuts_portal.py"); }

QStringList boundIds()
{
    const QDBusMessage reply = DBusMock::call(portal, portalPath, mockInterface, QStringLiteral("Bound"));
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().constFirst().toStringList() : QStringList();
}

void configure(const QVariantMap& settings)
{
    QCOMPARE(DBusMock::call(portal, portalPath, mockInterface, QStringLiteral("Configure"), {settings}).type(),
             QDBusMessage::ReplyMessage);
}

void activate(const QString& id)
{
    QCOMPARE(DBusMock::call(portal, portalPath, mockInterface, QStringLiteral("Activate"), {id}).type(),
             QDBusMessage::ReplyMessage);
}

int bindCalls() { return int(DBusMock::callsOf(portal, portalPath, QStringLiteral("BindShortcuts")).size()); }

/// The preferred triggers of the last BindShortcuts call, by id.
QHash<QString, QString> lastTriggers()
{
    QHash<QString, QString> triggers;
    const QList<QVariantList> calls = DBusMock::callsOf(portal, portalPath, QStringLiteral("BindShortcuts"));
    if (calls.isEmpty() || calls.last().size() < 2)
        return triggers;
    const QDBusArgument list = calls.last().at(1).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString id;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        triggers.insert(id, properties.value(QStringLiteral("preferred_trigger")).toString());
    }
    list.endArray();
    return triggers;
}

} // namespace

class TstGlobalShortcutsPortal final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        m_python = DBusMock::prepare(why);
        if (m_python.isEmpty())
            QSKIP(qPrintable(why));
    }

    void init()
    {
        m_store = std::make_unique<Defaults>(QStringLiteral("portal-keys-%1").arg(++m_suite));
        m_store->removeAll();
    }

    void boundShortcutsFireAndReleasedOnesDoNot()
    {
        DBusMock::Service mock;
        QVERIFY(mock.start(m_python, portal, templateFile(), false));
        PortalHotKeyGrabber grabber(notice);
        HotKeys keys(*m_store);
        keys.setRegistrar(&grabber);
        QSet<HotKeyAction> on{HotKeyAction::toggleIsland, HotKeyAction::clipboard, HotKeyAction::captureArea};
        keys.setEnabledRule([&on](HotKeyAction a) { return on.contains(a); });
        QList<HotKeyAction> ran;
        for (HotKeyAction a : HotKeyActions::allCases())
            keys.handlers.insert(a, [&ran, a] { ran << a; });

        // Grabs before the session is open are bound once it is, in one call.
        keys.refresh();
        QSignalSpy answered(&keys, &HotKeys::sessionChanged);
        grabber.start();
        QVERIFY(keys.unavailable().isEmpty());
        // Whether the keys work is open until the portal answers, and told then.
        QCOMPARE(keys.shortcutsWork(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(grabber.state(), PortalHotKeyGrabber::State::ready, waitMs);
        QVERIFY(!answered.isEmpty());
        QCOMPARE(keys.shortcutsWork(), true);
        QTRY_COMPARE_WITH_TIMEOUT(bindCalls(), 1, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(grabber.triggers().size(), 3, waitMs);
        QStringList ids = boundIds();
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("captureArea"), QStringLiteral("clipboard"), QStringLiteral("toggleIsland")}));
        const QHash<QString, QString> triggers = lastTriggers();
        QCOMPARE(triggers.value(QStringLiteral("toggleIsland")), QStringLiteral("CTRL+ALT+LOGO+i"));
        QCOMPARE(triggers.value(QStringLiteral("captureArea")), QStringLiteral("ALT+SHIFT+LOGO+5"));
        QCOMPARE(grabber.triggers().value(quint32(HotKeyAction::toggleIsland)), QStringLiteral("CTRL+ALT+LOGO+i"));

        activate(QStringLiteral("toggleIsland"));
        QTRY_COMPARE_WITH_TIMEOUT(ran, QList<HotKeyAction>{HotKeyAction::toggleIsland}, waitMs);

        // A refresh with nothing changed asks the desktop nothing; a module
        // switched off takes its key out of the next bind, and a press the
        // desktop still sends for it does nothing.
        keys.refresh();
        on.remove(HotKeyAction::clipboard);
        keys.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(bindCalls(), 2, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(boundIds().size(), 2, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(grabber.triggers().size(), 2, waitMs);
        activate(QStringLiteral("clipboard"));
        activate(QStringLiteral("captureArea"));
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 2, waitMs);
        QCOMPARE(ran.last(), HotKeyAction::captureArea);
        QCOMPARE(bindCalls(), 2);

        // Names of no action are ignored.
        activate(QStringLiteral("rm -rf"));
        activate(QStringLiteral("captureArea"));
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 3, waitMs);
        QCOMPARE(ran.last(), HotKeyAction::captureArea);
        keys.setRegistrar(nullptr);
    }

    void leftOutIsTakenAndRefusedIsUnavailable()
    {
        DBusMock::Service mock;
        QVERIFY(mock.start(m_python, portal, templateFile(), false));
        configure({{QStringLiteral("refuse"), QStringList{QStringLiteral("clipboard")}}});
        PortalHotKeyGrabber grabber(notice);
        HotKeys keys(*m_store);
        keys.setRegistrar(&grabber);
        keys.setEnabledRule([](HotKeyAction a) { return a == HotKeyAction::toggleIsland || a == HotKeyAction::clipboard; });
        grabber.start();
        keys.refresh();
        // The desktop left the clipboard out of its answer: another program has it.
        QTRY_COMPARE_WITH_TIMEOUT(keys.unavailable(), QSet<HotKeyAction>{HotKeyAction::clipboard}, waitMs);
        QVERIFY(keys.notice().isEmpty());
        // A new combination for it is asked for again, and taken.
        configure({{QStringLiteral("refuse"), QStringList()}});
        keys.change(HotKeyAction::clipboard, Shortcut{9, Shortcut::control | Shortcut::shift});
        QTRY_COMPARE_WITH_TIMEOUT(grabber.triggers().size(), 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(keys.unavailable().isEmpty(), waitMs);
        QCOMPARE(lastTriggers().value(QStringLiteral("clipboard")), QStringLiteral("CTRL+SHIFT+v"));

        // The user turns the desktop's dialog down: nothing works, and the pane says why.
        configure({{QStringLiteral("bind_response"), 1u}});
        keys.change(HotKeyAction::toggleIsland, Shortcut{34, Shortcut::control | Shortcut::option});
        QTRY_VERIFY_WITH_TIMEOUT(!grabber.available(), waitMs);
        QCOMPARE(keys.shortcutsWork(), false);
        QCOMPARE(keys.notice(), notice);
        QCOMPARE(keys.unavailable(), (QSet<HotKeyAction>{HotKeyAction::toggleIsland, HotKeyAction::clipboard}));
        keys.setRegistrar(nullptr);
    }

    void withoutThePortalTheNoticeHolds_data()
    {
        QTest::addColumn<int>("lateMs"); // the portal's interface answers that long after its name
        QTest::newRow("at once") << 0;
        QTest::newRow("some seconds after its name") << 3000;
    }

    void withoutThePortalTheNoticeHolds()
    {
        QFETCH(int, lateMs);
        PortalHotKeyGrabber grabber(notice);
        HotKeys keys(*m_store);
        keys.setRegistrar(&grabber);
        keys.setEnabledRule([](HotKeyAction a) { return a == HotKeyAction::toggleIsland; });
        grabber.start();
        keys.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!grabber.available(), waitMs);
        QCOMPARE(keys.notice(), notice);
        QCOMPARE(keys.unavailable(), QSet<HotKeyAction>{HotKeyAction::toggleIsland});

        // A portal that comes later is asked again and takes the keys.
        DBusMock::Service mock;
        QVERIFY(mock.start(m_python, portal, templateFile(), false,
                           lateMs > 0 ? QStringLiteral(R"({"late_ms": %1})").arg(lateMs) : QString()));
        QTRY_VERIFY_WITH_TIMEOUT(grabber.state() == PortalHotKeyGrabber::State::ready, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(keys.unavailable().isEmpty(), waitMs);
        QCOMPARE(boundIds(), QStringList{QStringLiteral("toggleIsland")});
        keys.setRegistrar(nullptr);
    }

private:
    QString m_python;
    std::unique_ptr<Defaults> m_store;
    int m_suite = 0;
};

QTEST_GUILESS_MAIN(TstGlobalShortcutsPortal)
#include "tst_global_shortcuts_portal.moc"
