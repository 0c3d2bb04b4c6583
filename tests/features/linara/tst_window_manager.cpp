// The window row and the saved layouts on an in-memory desktop.

#include "core/defaults.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/linara/linara_settings.h"
#include "features/linara/window_manager.h"
#include "platform/fake/desktop_entries_fake.h"
#include "platform/fake/window_system_fake.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TstWindowManager final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<FakeWindowSystem> m_ws;
    std::unique_ptr<FakeDesktopEntries> m_entries;
    std::unique_ptr<WindowManager> m_wm;
    QList<Toast> m_toasts;
    int m_suite = 0;

    QString layoutsPath() const { return m_dir.filePath(QStringLiteral("layouts.json")); }
    WindowManager& fresh(bool available = true)
    {
        m_wm.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("tst.linara.%1").arg(++m_suite));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setRowExcluded({QStringLiteral("files.desktop")});
        m_ws = std::make_unique<FakeWindowSystem>(available);
        m_ws->screenList = {{QStringLiteral("a"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), true}};
        m_entries = std::make_unique<FakeDesktopEntries>();
        m_entries->add(QStringLiteral("Editor"), QStringLiteral("Editor"));
        m_entries->add(QStringLiteral("Files"), QStringLiteral("Files"));
        m_wm = std::make_unique<WindowManager>(*m_ws, *m_entries, *m_prefs, layoutsPath());
        return *m_wm;
    }
    QRect frameOf(quint32 id) { return m_ws->find(id)->frame; }

private Q_SLOTS:
    void initTestCase()
    {
        Toasts::setPresenter([this](const Toast& t, double) { m_toasts << t; });
    }
    void init()
    {
        QFile::remove(layoutsPath());
        m_toasts.clear();
    }

    void rowOrdersByLeftEdgeAndScrolls()
    {
        WindowManager& wm = fresh();
        const quint32 middle = m_ws->add(QStringLiteral("Editor"), QStringLiteral("b"), QRect(300, 50, 400, 300));
        const quint32 left = m_ws->add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 50, 400, 300));
        const quint32 right = m_ws->add(QStringLiteral("Editor"), QStringLiteral("c"), QRect(800, 50, 400, 300));
        // Neither a minimised window, a dialog, an excluded application nor
        // another workspace's window joins.
        m_ws->find(m_ws->add(QStringLiteral("Editor"), QStringLiteral("min"), QRect(10, 0, 10, 10)))->minimized = true;
        m_ws->find(m_ws->add(QStringLiteral("Editor"), QStringLiteral("dlg"), QRect(10, 0, 10, 10)))->type =
            ClientWindow::Type::dialog;
        m_ws->add(QStringLiteral("Files"), QStringLiteral("Ordner"), QRect(20, 0, 10, 10));
        m_ws->find(m_ws->add(QStringLiteral("Editor"), QStringLiteral("ws2"), QRect(30, 0, 10, 10)))->workspace = 1;
        m_ws->active = left;
        wm.arrangeRow();
        QCOMPARE(wm.rowOrder(), (QList<quint32>{left, middle, right}));
        QCOMPARE(frameOf(left), QRect(8, 8, 708, 884));
        QCOMPARE(frameOf(middle).x(), 724);
        QCOMPARE(frameOf(right).x(), 1440);

        wm.focusNeighbour(1);
        m_ws->active = m_ws->activations.last();
        QCOMPARE(m_ws->active, middle);
        wm.focusNeighbour(1);
        m_ws->active = m_ws->activations.last();
        QCOMPARE(m_ws->active, right);
        QCOMPARE(wm.rowOffset(), 716.0);
        QCOMPARE(frameOf(right).x(), 724);
        wm.focusNeighbour(1);
        QCOMPARE(m_ws->activations.last(), right);

        // A window opened later joins at the right end, though it lies left.
        const quint32 late = m_ws->add(QStringLiteral("Editor"), QStringLiteral("d"), QRect(0, 0, 100, 100));
        wm.arrangeRow();
        QCOMPARE(wm.rowOrder().last(), late);
    }

    void sameTitleWindowsKeepTheirOwnPlaces()
    {
        WindowManager& wm = fresh();
        const quint32 a = m_ws->add(QStringLiteral("Editor"), QStringLiteral("Ohne Titel"), QRect(0, 0, 100, 100), 7);
        const quint32 b = m_ws->add(QStringLiteral("Editor"), QStringLiteral("Ohne Titel"), QRect(500, 0, 100, 100), 7);
        wm.arrangeRow();
        wm.arrangeRow();
        QCOMPARE(wm.rowOrder(), (QList<quint32>{a, b}));
        QCOMPARE(frameOf(a).x(), 8);
        QCOMPARE(frameOf(b).x(), 724);
    }

    void widthCyclesAndStack()
    {
        WindowManager& wm = fresh();
        const quint32 a = m_ws->add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100));
        const quint32 b = m_ws->add(QStringLiteral("Editor"), QStringLiteral("b"), QRect(500, 0, 100, 100));
        m_ws->active = b;
        wm.cycleWidth();
        QCOMPARE(wm.width(b), LinaraMath::Width::twoThirds);
        QCOMPARE(frameOf(b).width(), 947);
        for (int i = 0; i < 3; ++i)
            wm.cycleWidth();
        QCOMPARE(wm.width(b), LinaraMath::Width::half);
        m_ws->find(a)->frame = QRect(0, 0, 100, 100);
        m_ws->find(b)->frame = QRect(500, 0, 100, 100);
        // The focused window takes the left half; no focus keeps left-edge order.
        wm.arrangeStack();
        QCOMPARE(frameOf(b), QRect(8, 8, 708, 884));
        QCOMPARE(frameOf(a).x(), 724);
        m_ws->active = 0;
        m_ws->find(a)->frame = QRect(0, 0, 100, 100);
        wm.arrangeStack();
        QCOMPARE(frameOf(a).x(), 8);
        wm.snapFocused(LinaraMath::Snap::right);
        QCOMPARE(frameOf(a).x(), 8); // nothing focused: nothing snaps
    }

    void otherDisplayKeepsRelativeFrame()
    {
        WindowManager& wm = fresh();
        m_ws->screenList << ScreenArea{QStringLiteral("b"), QRect(1440, 0, 720, 450), QRect(1440, 0, 720, 450), false};
        const quint32 a = m_ws->add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(100, 100, 400, 200));
        m_ws->active = a;
        wm.moveFocusedToOtherDisplay();
        QCOMPARE(frameOf(a), QRect(1490, 50, 200, 100));
    }

    void withoutX11NothingMoves()
    {
        WindowManager& wm = fresh(false);
        wm.arrangeRow();
        wm.saveLayout(QStringLiteral("Arbeit"));
        QCOMPARE(wm.lastMessageText(), QStringLiteral("Linara braucht eine X11-Sitzung."));
        QCOMPARE(m_toasts.size(), 2);
        QCOMPARE(m_toasts.first().symbol, QStringLiteral("hand.raised"));
        QVERIFY(wm.layouts().isEmpty());
        QVERIFY(m_ws->moves.isEmpty());
    }

    void saveNamesAndReplaces()
    {
        WindowManager& wm = fresh();
        wm.saveLayout(QStringLiteral("Leer"));
        QCOMPARE(wm.lastMessageText(), QStringLiteral("Keine Fenster zum Sichern"));
        m_ws->add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100));
        wm.saveLayout(QStringLiteral(" Arbeit "));
        wm.saveLayout(QStringLiteral("Privat"));
        QCOMPARE(wm.lastMessageText(), QStringLiteral("«Privat» gesichert (1 Fenster)"));
        wm.saveLayout(QStringLiteral("  "));
        QCOMPARE(wm.layouts().last().name, QStringLiteral("Anordnung 3"));
        const QUuid before = wm.layouts().first().id;
        wm.saveLayout(QStringLiteral("Arbeit"));
        QCOMPARE(wm.layouts().size(), 3);
        QCOMPARE(wm.layouts().last().name, QStringLiteral("Arbeit"));
        QVERIFY(wm.layouts().last().id != before);
        QCOMPARE(wm.layouts().last().entries.first().appId, QStringLiteral("editor.desktop"));
        // The file holds what the list holds, and a new manager reads it back.
        WindowManager again(*m_ws, *m_entries, *m_prefs, layoutsPath());
        QCOMPARE(again.layouts(), wm.layouts());
        wm.deleteLayout(wm.layouts().first());
        QCOMPARE(WindowManager(*m_ws, *m_entries, *m_prefs, layoutsPath()).layouts().size(), 2);
    }

    void restoreGivesEachWindowItsOwnFrame()
    {
        WindowManager& wm = fresh();
        const quint32 b = m_ws->add(QStringLiteral("Editor"), QStringLiteral("B"), QRect(0, 0, 100, 100));
        const quint32 a = m_ws->add(QStringLiteral("Editor"), QStringLiteral("A"), QRect(200, 0, 100, 100));
        const WindowLayout layout(QStringLiteral("Arbeit"),
                                  {WindowLayout::Entry(QStringLiteral("editor.desktop"), {}, QStringLiteral("A"), QRectF(10, 10, 300, 300)),
                                   WindowLayout::Entry(QStringLiteral("editor.desktop"), {}, QStringLiteral("B"), QRectF(400, 10, 300, 300))});
        wm.restore(layout);
        QCOMPARE(frameOf(a), QRect(10, 10, 300, 300));
        QCOMPARE(frameOf(b), QRect(400, 10, 300, 300));
        QCOMPARE(wm.lastMessageText(), QStringLiteral("«Arbeit» wiederhergestellt"));
    }

    void restorePlacesAWindowWhenItComes()
    {
        WindowManager& wm = fresh();
        // One editor window is there and takes the first entry; the second
        // is the window of the editor the restore starts.
        const quint32 there = m_ws->add(QStringLiteral("Editor"), QStringLiteral("A"), QRect(0, 0, 100, 100));
        const WindowLayout layout(
            QStringLiteral("Zwei"),
            {WindowLayout::Entry(QStringLiteral("editor.desktop"), {}, QStringLiteral("A"), QRectF(10, 10, 300, 300)),
             WindowLayout::Entry(QStringLiteral("editor.desktop"), {}, QStringLiteral("B"), QRectF(400, 10, 300, 300))});
        // A busy computer: the application shows its window three seconds
        // after it was started, later than a fixed pause would wait.
        quint32 late = 0;
        m_entries->onLaunch = [this, &late](const QString&) {
            QTimer::singleShot(3000, this, [this, &late] {
                late = m_ws->add(QStringLiteral("Editor"), QStringLiteral("Ohne Titel"), QRect(0, 0, 50, 50));
            });
        };
        wm.restore(layout);
        QCOMPARE(m_entries->launched, QStringList{QStringLiteral("editor.desktop")});
        QCOMPARE(frameOf(there), QRect(10, 10, 300, 300));
        QTRY_VERIFY_WITH_TIMEOUT(late != 0 && frameOf(late) == QRect(400, 10, 300, 300), patience);
        // The window that was there keeps its frame.
        QCOMPARE(frameOf(there), QRect(10, 10, 300, 300));
        QVERIFY(m_toasts.isEmpty());
    }

    void restoreSaysWhichWindowsNeverCame()
    {
        WindowManager& wm = fresh();
        wm.placementLimitMs = 200;
        wm.restore(WindowLayout(QStringLiteral("Arbeit"), {WindowLayout::Entry(QStringLiteral("editor.desktop"), {}, QStringLiteral("A"),
                                                                                QRectF(10, 10, 300, 300))}));
        QCOMPARE(m_entries->launched, QStringList{QStringLiteral("editor.desktop")});
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts.size(), 1, patience);
        QCOMPARE(m_toasts.first().text, WindowManager::missingWindowsText(QStringLiteral("Arbeit"), {QStringLiteral("Editor")}, 1));
        QVERIFY(m_toasts.first().warm);
        QCOMPARE(wm.lastMessageText(), m_toasts.first().text);
        // A window that comes after the limit stays where it opened.
        const quint32 late = m_ws->add(QStringLiteral("Editor"), QStringLiteral("A"), QRect(0, 0, 50, 50));
        QCoreApplication::processEvents();
        QCOMPARE(frameOf(late), QRect(0, 0, 50, 50));
    }

    void restoreLaunchesMissingAppsOnceAndPlacesEachWindow()
    {
        WindowManager& wm = fresh();
        QList<quint32> opened;
        m_entries->onLaunch = [this, &opened](const QString&) {
            opened << m_ws->add(QStringLiteral("Editor"), QStringLiteral("Ohne Titel"), QRect(0, 0, 50, 50));
            opened << m_ws->add(QStringLiteral("Editor"), QStringLiteral("Ohne Titel"), QRect(60, 0, 50, 50));
        };
        // A path that is no installed entry is never run; the id starts it.
        const WindowLayout layout(
            QStringLiteral("Zwei"),
            {WindowLayout::Entry(QStringLiteral("editor.desktop"), QStringLiteral("/tmp/evil.desktop"), QStringLiteral("Ohne Titel"),
                                 QRectF(10, 10, 300, 300)),
             WindowLayout::Entry(QStringLiteral("editor.desktop"), {}, QStringLiteral("Ohne Titel"), QRectF(400, 10, 300, 300)),
             WindowLayout::Entry(QStringLiteral("gone.desktop"), {}, QStringLiteral("x"), QRectF(0, 0, 9, 9))});
        wm.restore(layout);
        QCOMPARE(m_entries->launched, QStringList{QStringLiteral("editor.desktop")});
        QTRY_COMPARE_WITH_TIMEOUT(m_ws->moves.size(), 2, patience);
        QCOMPARE(frameOf(opened.at(0)), QRect(10, 10, 300, 300));
        QCOMPARE(frameOf(opened.at(1)), QRect(400, 10, 300, 300));
    }

    void badLayoutIsSetAsideTheRestLoads()
    {
        QFile file(layoutsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"([{"id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427", "name": "Gut", "entries": []},
                       {"id": "2B4E28BA-2FA1-11D2-883F-0016D3CCA427", "name": "Schlecht", "entries": [{"title": "x"}]}])");
        file.close();
        WindowManager& wm = fresh();
        QCOMPARE(wm.layouts().size(), 1);
        QCOMPARE(wm.layouts().first().name, QStringLiteral("Gut"));
        QVERIFY2(wm.lastMessageText().startsWith(QStringLiteral("1 gesicherte Anordnung war unlesbar und fehlt.")),
                 qPrintable(wm.lastMessageText()));
        const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("layouts.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(!QFile::exists(layoutsPath()));
        // Handed to the island at once; the island keeps it until its window
        // is on the screen.
        QCOMPARE(m_toasts.size(), 1);
        QVERIFY(m_toasts.last().warm);
        QCOMPARE(m_toasts.last().text, wm.lastMessageText());
        // The next save writes the good layout, and the damaged copy stays.
        m_ws->add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100));
        wm.saveLayout(QStringLiteral("Neu"));
        QCOMPARE(WindowManager(*m_ws, *m_entries, *m_prefs, layoutsPath()).layouts().size(), 2);
        QVERIFY(QFile::exists(m_dir.filePath(aside.first())));
        QFile::remove(m_dir.filePath(aside.first()));
    }

    void paneEditsExclusionsAndSaves()
    {
        WindowManager& wm = fresh();
        m_prefs->setModules({Module::linara});
        Defaults keyStore(QStringLiteral("linara-pane-keys"));
        keyStore.removeAll();
        HotKeys keys(keyStore);
        LinaraSettings pane(*m_prefs, wm, keys);
        QCOMPARE(LinaraSettings::gapLabel(8), QStringLiteral("Abstand: 8 px"));
        // The help names the row's keys as bound, in Linux key names.
        const QString help = pane.helpLabel()->text();
        QVERIFY2(help.startsWith(QStringLiteral("Strg+Alt+Super+")), qPrintable(help));
        QVERIFY2(help.contains(QStringLiteral("Strg+Alt+Super+← / Strg+Alt+Super+→ springt zum Nachbarn")), qPrintable(help));
        QVERIFY(!help.contains(QChar(0x2318)) && !help.contains(QChar(0x2325)) && !help.contains(QChar(0x2303)));
        keys.change(HotKeyAction::rowArrange, Shortcut{36, Shortcut::control});
        QVERIFY2(pane.helpLabel()->text().startsWith(QStringLiteral("Strg+Eingabe ordnet die Fenster")),
                 qPrintable(pane.helpLabel()->text()));
        pane.gapSlider()->setValue(12);
        QCOMPARE(m_prefs->rowGap(), 24.0);
        pane.exclusionField()->setText(QStringLiteral("  org.gnome.Music.desktop "));
        pane.addButton()->click();
        pane.exclusionField()->setText(QStringLiteral("org.gnome.Music.desktop"));
        pane.addButton()->click();
        QCOMPARE(m_prefs->rowExcluded(), (QStringList{QStringLiteral("files.desktop"), QStringLiteral("org.gnome.Music.desktop")}));
        QVERIFY(pane.exclusionField()->text().isEmpty());
        m_prefs->setRowExcluded({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")});
        pane.removeExclusion(QStringLiteral("x"));
        QCOMPARE(m_prefs->rowExcluded(), QStringList{QStringLiteral("y")});
        m_ws->add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100));
        pane.nameField()->setText(QStringLiteral("Studium"));
        pane.saveButton()->click();
        QVERIFY(pane.nameField()->text().isEmpty());
        QCOMPARE(pane.messageLabel()->text(), QStringLiteral("«Studium» gesichert (1 Fenster)"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(pane.findChildren<QWidget*>(QStringLiteral("layoutRow")).size(), 1);
        keep(pane, "linara_pane.png");
    }

private:
    static void keep(QWidget& pane, const char* name)
    {
        const QString dir = qEnvironmentVariable("QUELLIX_WINDOWTOOLS_SHOTS");
        if (dir.isEmpty())
            return;
        pane.resize(620, pane.sizeHint().height());
        pane.grab().save(QDir(dir).filePath(QLatin1String(name)));
    }
};

QTEST_MAIN(TstWindowManager)
#include "tst_window_manager.moc"
