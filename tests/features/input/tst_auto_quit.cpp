#include "core/defaults.h"
#include "core/prefs.h"
#include "features/input/auto_quit.h"
#include "features/input/auto_quit_settings.h"
#include "pane_picture.h"
#include "platform/fake/app_quitter_fake.h"
#include "platform/fake/desktop_entries_fake.h"
#include "platform/fake/running_apps_fake.h"
#include "platform/fake/window_system_fake.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TstAutoQuit final : public QObject {
    Q_OBJECT
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    FakeWindowSystem m_ws;
    FakeDesktopEntries m_entries;
    FakeRunningApps m_running;
    FakeAppQuitter m_quitter;
    QSet<qint64> m_alive;
    double m_now = 0;
    std::unique_ptr<AutoQuit> m_quit;

    void passAt(double t)
    {
        m_now = t;
        m_quit->poll();
    }
    void closeWindowsOf(qint64 pid)
    {
        m_ws.windows.removeIf([pid](const ClientWindow& w) { return w.pid == pid; });
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<Defaults>(QStringLiteral("tst-auto-quit"));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setAutoQuitApps({QStringLiteral("editor.desktop"), QStringLiteral("viewer"), QStringLiteral("quellix.desktop")});
        m_ws.windows.clear();
        m_entries.entries.clear();
        m_entries.add(QStringLiteral("Editor"), QStringLiteral("Editor"));
        m_entries.add(QStringLiteral("Viewer"), QStringLiteral("Viewer"));
        m_entries.add(QStringLiteral("Other"), QStringLiteral("Other"));
        m_entries.add(QStringLiteral("Quellix"), QStringLiteral("quellix"));
        m_running.list.clear();
        m_quitter.asked.clear();
        m_quitter.askable = {QStringLiteral("editor.desktop")};
        m_alive = {10, 20, 30, 40, 99};
        m_quit = std::make_unique<AutoQuit>(AutoQuit::Services{*m_prefs, m_ws, m_entries, m_running, m_quitter,
                                                               [this] { return m_now; },
                                                               [this](qint64 pid) { return m_alive.contains(pid); }, 99});
    }

    void listedAppClosingItsLastWindowIsAskedOnce()
    {
        m_ws.add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100), 10);
        m_ws.add(QStringLiteral("Editor"), QStringLiteral("b"), QRect(0, 0, 100, 100), 10);
        m_ws.add(QStringLiteral("Other"), QStringLiteral("c"), QRect(0, 0, 100, 100), 30);
        // The program's own windows never count, even when listed.
        m_ws.add(QStringLiteral("quellix"), QStringLiteral("d"), QRect(0, 0, 100, 100), 99);
        passAt(0);
        closeWindowsOf(10);
        closeWindowsOf(30);
        closeWindowsOf(99);
        passAt(2);
        QVERIFY(m_quitter.asked.isEmpty());
        passAt(4);
        QCOMPARE(m_quitter.asked, QStringList{QStringLiteral("editor.desktop")});
        passAt(6);
        passAt(8);
        QCOMPARE(m_quitter.asked.size(), 1);
    }

    void appNeverSeenWithAWindowStays()
    {
        // Started in a unit of its own, no window yet.
        m_running.list = {{QStringLiteral("editor.desktop"), {20}}};
        for (double t : {0.0, 2.0, 4.0, 6.0})
            passAt(t);
        QVERIFY(m_quitter.asked.isEmpty());
        // Its first window, then none: now it goes.
        m_ws.add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100), 20);
        passAt(8);
        closeWindowsOf(20);
        passAt(10);
        passAt(12);
        QCOMPARE(m_quitter.asked, QStringList{QStringLiteral("editor.desktop")});
    }

    void removedFromTheListOrExitedStopsTheWatch()
    {
        m_ws.add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100), 10);
        m_ws.add(QStringLiteral("Viewer"), QStringLiteral("b"), QRect(0, 0, 100, 100), 40);
        passAt(0);
        closeWindowsOf(10);
        closeWindowsOf(40);
        passAt(2);
        m_prefs->setAutoQuitApps({QStringLiteral("viewer")});
        m_alive.remove(40);
        passAt(4);
        passAt(6);
        QVERIFY(m_quitter.asked.isEmpty());
    }

    void appThatCannotBeAskedIsNamedInTheMessage()
    {
        QSignalSpy changed(m_quit.get(), &AutoQuit::messageChanged);
        m_ws.add(QStringLiteral("Viewer"), QStringLiteral("b"), QRect(0, 0, 100, 100), 40);
        passAt(0);
        closeWindowsOf(40);
        passAt(2);
        passAt(4);
        QCOMPARE(m_quitter.asked, QStringList{QStringLiteral("viewer.desktop")});
        QCOMPARE(m_quit->message(), QStringLiteral("«Viewer» lässt sich nicht zum Beenden auffordern und bleibt offen."));
        QCOMPARE(changed.size(), 1);
    }

    void paneListsByNameRemovesAndRefusesTheProgramItself()
    {
        m_prefs->setAutoQuitApps({QStringLiteral("viewer.desktop"), QStringLiteral("gone.desktop"), QStringLiteral("editor.desktop")});
        AutoQuitSettings pane(*m_prefs, *m_quit, m_entries);
        QCOMPARE(pane.shownNames(), (QStringList{QStringLiteral("Editor"), QStringLiteral("gone.desktop"), QStringLiteral("Viewer")}));
        QVERIFY(pane.messageLabel()->isHidden());
        keepPanePicture(pane, "auto-quit-pane.png");
        pane.add(QStringLiteral("quellix"));
        QCOMPARE(m_prefs->autoQuitApps().size(), 3);
        pane.add(QStringLiteral("other"));
        QVERIFY(m_prefs->autoQuitApps().contains(QStringLiteral("other.desktop")));
        // The row's own button removes it.
        QPushButton* remove = nullptr;
        for (auto* b : pane.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("Entfernen") && b->isVisibleTo(&pane) && !remove)
                remove = b;
        }
        QVERIFY(remove);
        remove->click();
        QCOMPARE(m_prefs->autoQuitApps().size(), 3);
        QVERIFY(!m_prefs->autoQuitApps().contains(QStringLiteral("editor.desktop")));
    }

    void noWindowSystemNoPass()
    {
        FakeWindowSystem none(false);
        AutoQuit q({*m_prefs, none, m_entries, m_running, m_quitter, [] { return 0.0; }, [](qint64) { return true; }, 1});
        q.poll();
        QVERIFY(m_quitter.asked.isEmpty());
    }
};

QTEST_MAIN(TstAutoQuit)
#include "tst_auto_quit.moc"
