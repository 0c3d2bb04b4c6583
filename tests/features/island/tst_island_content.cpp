#include "platform/clipboard_access.h"
#include "core/prefs.h"
#include "features/agent/agent_island.h"
#include "features/agent/agent_store.h"
#include "features/agent/views/agent_request_card.h"
#include "features/agent/views/claude_page.h"
#include "features/island/views/closed_wings.h"
#include "features/island/views/drop_zones.h"
#include "features/island/views/files_page.h"
#include "features/island/views/island_root_view.h"
#include "features/island/views/mascot_slots.h"
#include "features/island/views/reminder_card.h"
#include "features/island/views/status_marks.h"
#include "features/island/views/tile_arrange_view.h"
#include "ui/island_icon_button.h"

#include "fake_island_world.h"

#include <QMenu>
#include <QMimeData>
#include <QDragEnterEvent>
#include "ui/fake_desktop.h"
#include "ui/island_card.h"
#include "ui/island_theme.h"

#include <QRegularExpression>

#include <QLabel>
#include <QAbstractButton>
#include <QPainterPath>
#include <cmath>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include "ui/text_fit.h"
#include "ui/type_style.h"
#include "support/patience.h"

#include <QTest>
#include <QTimeZone>
#include <QUuid>

namespace {

QList<HookReply> replies;

HookEvent hookEvent(const QString& name, const QString& session, const QString& cwd)
{
    HookEvent e;
    e.eventName = name;
    e.sessionID = session;
    e.cwd = cwd;
    return e;
}

void send(const HookEvent& e, bool wait = false)
{
    HookRequest request;
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.wait = wait;
    request.event = e;
    AgentStore::shared().receive(request, [](const HookReply& r) {
        replies.append(r);
        return true;
    });
}

void askPermission(const QString& session, const QString& command)
{
    HookEvent e = hookEvent("PermissionRequest", session, "/home/anna/shop");
    e.toolName = "Bash";
    e.toolInput = JSONValue::object({{"command", JSONValue::string(command)}});
    e.permissionSuggestions =
        JSONValue::decode(R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"npm test"}],"behavior":"allow","destination":"localSettings"}])");
    send(e, true);
}

/// Gives the session a prompt and a few steps, as a working agent would.
void work(const QString& session, const QString& cwd, const QString& prompt, const QStringList& commands)
{
    HookEvent p = hookEvent("UserPromptSubmit", session, cwd);
    p.prompt = prompt;
    send(p);
    for (const QString& command : commands) {
        HookEvent pre = hookEvent("PreToolUse", session, cwd);
        pre.toolName = "Bash";
        pre.toolInput = JSONValue::object({{"command", JSONValue::string(command)}});
        send(pre);
    }
}

} // namespace

class TestIslandContent final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cardsFollowPrecedence();
    void outlineFollowsWithSprings();
    void openingGrowsOutOfTheNotchWithAShadow();
    void expiryRemovesTheCard();
    void escapeSparesAWaitingRequest();
    void reminderButtons();
    void dropOnShelf();
    void dropWithoutFilesEndsTheDropMode_data();
    void dropWithoutFilesEndsTheDropMode();
    void agentPageStates();
    void filesPage();
    void closedWings();
    void tileArranging();
    void mascotSlots();
    void bandAndNotices();
    void toastsWaitForTheWindow();
    void screenshots_data();
    void screenshots();

private:
    /// A root view over the fake world, with the program's own agent part on
    /// the shared agent store (its requests are sent below).
    std::unique_ptr<IslandRoot> makeRoot()
    {
        return std::make_unique<IslandRoot>(m_parts, m_world.controls(), *m_model, Prefs::shared());
    }

    /// The shelf's drop target of the root, shown in drop mode; nullptr
    /// when it shows none.
    DropZone* shelfZone(IslandRoot& root)
    {
        root.show();
        m_model->setDragging(true);
        auto* zones = qobject_cast<DropZones*>(root.mainWidget());
        if (!zones)
            return nullptr;
        for (DropZone* z : zones->zones())
            if (z->kind() == IslandContent::DropZoneKind::shelf)
                return z;
        return nullptr;
    }

    std::unique_ptr<IslandModel> m_model;
    FakeIslandWorld m_world;
    AgentIsland m_agent{&AgentStore::shared, [] {}};
    IslandParts m_parts = m_world.partsWith(m_agent);
};

void TestIslandContent::initTestCase()
{
    fakeDesktop();
    // The agent's requests and page show only with its module on.
    Prefs::shared().set(Module::agent, true);
    IslandTheme::shared().reload();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    IslandNavigation nav = Prefs::shared().islandNavigation();
    nav.showsDate = false; // pictures must not depend on the day
    Prefs::shared().setIslandNavigation(nav);
}

void TestIslandContent::init()
{
    m_model = std::make_unique<IslandModel>();
    m_model->setIsOpen(true);
    m_world.reset();
    replies.clear();
}

void TestIslandContent::cleanup()
{
    AgentStore& store = AgentStore::shared();
    while (!store.pending().isEmpty())
        store.answerInTerminal(store.pending().constFirst());
    store.setClock([] { return QDateTime::currentDateTimeUtc(); });
    replies.clear();
}

void TestIslandContent::cardsFollowPrecedence()
{
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.resize(800, 400);
    root.show();
    QCOMPARE(root.mainContent(), IslandContent::Main::page);

    m_world.due = IslandReminders::Reminder{"t1", "Steuererklärung abschicken"};
    askPermission("s-prec", "npm test");
    QCOMPARE(root.mainContent(), IslandContent::Main::agentRequest);
    QVERIFY(qobject_cast<AgentRequestCard*>(root.mainWidget()));
    QCOMPARE(root.body()->width(), 520 + 2 * 12);

    // Files dragged over the island win over the request.
    m_model->setDragging(true);
    QCOMPARE(root.mainContent(), IslandContent::Main::dropZones);
    m_model->setDragging(false);

    // A second request waits behind the first; answering swaps in a fresh card.
    askPermission("s-prec", "npm run lint");
    auto* first = qobject_cast<AgentRequestCard*>(root.mainWidget());
    QVERIFY(first);
    const QString firstID = first->requestID();
    QTest::mouseClick(first->button("Erlauben"), Qt::LeftButton);
    auto* second = qobject_cast<AgentRequestCard*>(root.mainWidget());
    QVERIFY(second);
    QVERIFY(second->requestID() != firstID);
    QTest::mouseClick(second->button("Ablehnen"), Qt::LeftButton);

    // The reminder follows at once, then the page.
    QCOMPARE(root.mainContent(), IslandContent::Main::reminder);
    QVERIFY(qobject_cast<ReminderCard*>(root.mainWidget()));
    m_world.due.reset();
    root.refresh();
    QCOMPARE(root.mainContent(), IslandContent::Main::page);
    QCOMPARE(root.body()->width(), 648 + 2 * 12);
    QCOMPARE(replies.size(), 2);
}

void TestIslandContent::outlineFollowsWithSprings()
{
    // A card that appears moves the outline there with the island's spring;
    // under reduced motion it is there at once. Either way the model learns
    // the measured size, shoulders not counted.
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.resize(744, 520);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QTRY_COMPARE_WITH_TIMEOUT(root.drawnRect(), root.targetRect(), patience);
    QSignalSpy moved(&root, &IslandRoot::outlineChanged);
    askPermission("s-spring", "npm test");
    QCOMPARE(root.targetRect().width(), 520.0 + 2 * 12);
    QVERIFY(root.drawnRect() != root.targetRect()); // on its way
    QTRY_COMPARE_WITH_TIMEOUT(root.drawnRect(), root.targetRect(), patience);
    QVERIFY(moved.size() > 3); // many steps, each one reported
    QTRY_COMPARE_WITH_TIMEOUT(m_model->openWidth(), 520.0, patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->openHeight(), root.targetRect().height(), patience);
    AgentStore::shared().answerInTerminal(AgentStore::shared().pending().constFirst());
    QTRY_COMPARE_WITH_TIMEOUT(root.drawnRect(), root.targetRect(), patience);

    fakeDesktop().setReduceMotion(true);
    moved.clear();
    askPermission("s-spring", "npm run lint");
    QCOMPARE(root.drawnRect(), root.targetRect());
    QCOMPARE(moved.size(), 1);
    AgentStore::shared().answerInTerminal(AgentStore::shared().pending().constFirst());
    fakeDesktop().setReduceMotion(false);
}

void TestIslandContent::openingGrowsOutOfTheNotchWithAShadow()
{
    m_model->setIsOpen(false);
    m_model->setNotchSize({200, 32});
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.resize(744, 520);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // The machine says "growing" as it opens: the whole island starts at
    // 80 % about its top centre and springs to full size.
    m_model->setGrowing(true);
    m_model->setIsOpen(true);
    QCOMPARE(root.grow(), IslandRoot::growFrom);
    QVERIFY(!root.resting());
    QTRY_COMPARE_WITH_TIMEOUT(root.drawnRect(), root.targetRect(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(root.grow(), 1.0, patience);
    QCOMPARE(root.outline().boundingRect(), root.targetRect());

    // Open, a soft shadow falls below the island; none far from it.
    QImage picture(root.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    root.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRectF body = root.targetRect();
    QVERIFY(qAlpha(picture.pixel(int(body.center().x()), int(body.bottom()) + 10)) > 0);
    QCOMPARE(qAlpha(picture.pixel(int(body.center().x()), int(body.bottom()) + 60)), 0);

    // Under reduced motion it is there at once.
    m_model->setIsOpen(false);
    fakeDesktop().setReduceMotion(true);
    m_model->setGrowing(true);
    m_model->setIsOpen(true);
    QCOMPARE(root.grow(), 1.0);
    fakeDesktop().setReduceMotion(false);
}

void TestIslandContent::expiryRemovesTheCard()
{
    QDateTime now(QDate(2026, 12, 15), QTime(9, 0), QTimeZone::utc());
    AgentStore::shared().setClock([&now] { return now; });
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.show();
    askPermission("s-exp", "make deploy");
    QVERIFY(qobject_cast<AgentRequestCard*>(root.mainWidget()));

    now = now.addSecs(49);
    AgentStore::shared().expirePending();
    QVERIFY(qobject_cast<AgentRequestCard*>(root.mainWidget()));
    QVERIFY(replies.isEmpty());

    now = now.addSecs(2);
    AgentStore::shared().expirePending();
    QCOMPARE(root.mainContent(), IslandContent::Main::page);
    QTRY_VERIFY_WITH_TIMEOUT(!root.findChild<AgentRequestCard*>(), patience);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().encode(), QByteArray(R"({"action":"none"})"));
}

void TestIslandContent::escapeSparesAWaitingRequest()
{
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    askPermission("s-esc", "ls");
    QTest::keyClick(&root, Qt::Key_Escape);
    QCOMPARE(m_world.calls.value("closeIsland"), 0);
    QVERIFY(replies.isEmpty()); // not armed yet: Escape did nothing at all
    AgentStore::shared().answerInTerminal(AgentStore::shared().pending().constFirst());
    replies.clear();
    QTest::keyClick(&root, Qt::Key_Escape);
    QCOMPARE(m_world.calls.value("closeIsland"), 1);
}

void TestIslandContent::reminderButtons()
{
    IslandReminders& reminders = m_parts.reminders;
    const QDateTime at(QDate::currentDate(), QTime(14, 30));
    ReminderCard snooze({"t1", "Zahnarzt anrufen", at}, reminders);
    snooze.show();
    QCOMPARE(snooze.findChild<QLabel*>("taskTitle")->text(), QString("Zahnarzt anrufen"));
    // The time it was set for stands on the card; another day's with its day.
    QCOMPARE(snooze.findChild<QLabel*>("reminderTime")->text(), QString("Erinnerung · 14:30"));
    QCOMPARE(ReminderCard::caption(QDateTime(QDate(2026, 12, 16), QTime(9, 5)), QDate(2026, 12, 17)),
             QString("Erinnerung · 16.12., 09:05"));
    QCOMPARE(ReminderCard::caption(QDateTime(), QDate(2026, 12, 17)), QString("Erinnerung"));
    QTest::mouseClick(snooze.snoozeButton(), Qt::LeftButton);
    QTest::mouseClick(snooze.doneButton(), Qt::LeftButton);
    // One answer per card.
    QCOMPARE(m_world.calls, (QMap<QString, int>{{"snooze:t1", 1}}));

    ReminderCard done({"t2", "Blumen giessen"}, reminders);
    QTest::mouseClick(done.doneButton(), Qt::LeftButton);
    QCOMPARE(m_world.calls, (QMap<QString, int>{{"snooze:t1", 1}, {"done:t2", 1}}));
}

void TestIslandContent::dropOnShelf()
{
    const auto owned = makeRoot();
    DropZone* shelf = shelfZone(*owned);
    QVERIFY(shelf);

    // Nothing usable: drop mode stays, nothing happens.
    QVERIFY(!shelf->take({QUrl("https://example.org/a.png")}));
    QVERIFY(m_model->dragging());

    const QList<QUrl> files = {QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.pdf"),
                               QUrl::fromLocalFile("/tmp/c.txt")};
    // A drag that offers only a move is refused: the source would delete
    // the originals. Offered copy and move, the zone copies.
    QMimeData mime;
    mime.setUrls(files);
    QDragEnterEvent moveOnly(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shelf, &moveOnly);
    QVERIFY(!moveOnly.isAccepted());
    QVERIFY(!shelf->targeted());
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shelf, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(shelf->targeted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shelf, &dropped);
    QVERIFY(dropped.isAccepted());
    QCOMPARE(dropped.dropAction(), Qt::CopyAction);
    QVERIFY(!shelf->targeted());
    QVERIFY(!m_model->dragging());
    QCOMPARE(m_world.shelf, files);
    QVERIFY(m_model->toast());
    QCOMPARE(m_model->toast()->text, QString("3 in der Ablage"));
}

void TestIslandContent::dropWithoutFilesEndsTheDropMode_data()
{
    // The drag offered files, and the drop hands over no local file (what
    // a program gives that offered what it did not deliver, or a session
    // that refuses the read): the drop mode ends all the same, with a word
    // why.
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::newRow("a web address") << QList<QUrl>{QUrl("https://example.org/a.png")} << QString();
    QTest::newRow("text only") << QList<QUrl>() << QString("Einkaufsliste");
    QTest::newRow("nothing readable") << QList<QUrl>() << QString();
}

void TestIslandContent::dropWithoutFilesEndsTheDropMode()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    const auto owned = makeRoot();
    DropZone* shelf = shelfZone(*owned);
    QVERIFY(shelf);
    QMimeData offered;
    offered.setUrls({QUrl::fromLocalFile("/tmp/a.png")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &offered, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shelf, &enter);
    QVERIFY(enter.isAccepted());
    QMimeData mime;
    if (!urls.isEmpty())
        mime.setUrls(urls);
    if (!text.isEmpty())
        mime.setText(text);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shelf, &dropped);
    QVERIFY(!dropped.isAccepted());
    QVERIFY(!m_model->dragging());
    QVERIFY(m_world.shelf.isEmpty());
    QVERIFY(m_model->toast());
    QCOMPARE(m_model->toast()->text, IslandContent::nothingDroppedToast().text);
    QVERIFY(m_model->toast()->warm);
}

void TestIslandContent::agentPageStates()
{
    AgentStore& store = AgentStore::shared();
    int panels = 0;
    ClaudePage page(store, [&] { ++panels; });
    page.show();
    const bool connectedBefore = store.hooksInstalled();
    if (!connectedBefore && store.sortedSessions().isEmpty())
        QVERIFY(page.findChild<IslandCard*>("connectCard"));
    // A session that arrives shows, also while the settings file holds no
    // hooks of ours (they may be set up elsewhere).
    work("s-page-1", "/home/anna/shop", "Baue den Warenkorb", {"npm test"});
    QTRY_VERIFY_WITH_TIMEOUT(page.findChild<IslandCard*>("session:s-page-1"), patience);
    if (!connectedBefore) {
        QTRY_VERIFY_WITH_TIMEOUT(!page.findChild<IslandCard*>("connectCard"), patience);
        store.installHooks();
        QVERIFY(store.hooksInstalled());
    }

    for (int i = 2; i <= 4; ++i)
        work(QStringLiteral("s-page-%1").arg(i), QStringLiteral("/home/anna/projekt%1").arg(i), "Tests reparieren",
             {"cargo build", "cargo test", "git status", "git diff"});
    QTRY_COMPARE_WITH_TIMEOUT(page.findChildren<IslandCard*>(QRegularExpression("^session:")).size(), 3, patience);
    const auto links = page.findChildren<QPushButton*>("panelLink");
    QStringList titles;
    for (auto* l : links)
        titles << l->text();
    titles.sort();
    const qsizetype open = store.sortedSessions().size();
    QVERIFY(open >= 4);
    QCOMPARE(titles, (QStringList{QStringLiteral("+%1 weitere · Panel").arg(open - 3), "Panel", "Panel"}));
    for (auto* card : page.findChildren<IslandCard*>(QRegularExpression("^session:")))
        QCOMPARE(card->cardWidth(), int((632.0 - 16) / 3));
    QTest::mouseClick(links.first(), Qt::LeftButton);
    QCOMPARE(panels, 1);

    // Without a panel to open the link is not offered at all.
    ClaudePage bare(store, {});
    bare.show();
    QTRY_COMPARE_WITH_TIMEOUT(bare.findChildren<IslandCard*>(QRegularExpression("^session:")).size(), 3, patience);
    QCOMPARE(bare.findChildren<QPushButton*>("panelLink").size(), 3);
    for (auto* link : bare.findChildren<QPushButton*>("panelLink"))
        QVERIFY(!link->isVisible());
}

void TestIslandContent::filesPage()
{
    m_world.clips = {
        {"1", IslandClipboard::Clip::Kind::text, "git push --force-with-lease", true},
        {"2", IslandClipboard::Clip::Kind::image, "Bild 1280 × 720", false},
        {"3", IslandClipboard::Clip::Kind::text, "anna@example.org", false},
        {"4", IslandClipboard::Clip::Kind::file, "bericht.pdf", false},
        {"5", IslandClipboard::Clip::Kind::text, "Danke!", false},
    };
    m_world.shortcuts = {{"captureWindow", "Strg+Umschalt+4"}};
    Prefs& prefs = Prefs::shared();
    prefs.set(Module::screenshots, true);
    QStringList toasts;
    FilesPage page(m_parts, prefs, [&](const QString&, const QString& text) { toasts << text; });
    page.show();
    QVERIFY(page.captureStrip()->isVisible());
    QCOMPARE(page.captureStrip()->button("Fenster")->toolTip(), QString("Fenster (Strg+Umschalt+4)"));
    QCOMPARE(page.captureStrip()->button("Ausschnitt")->toolTip(), QString("Ausschnitt"));
    QTRY_COMPARE_WITH_TIMEOUT(page.findChildren<QWidget*>(QRegularExpression("^clip:")).size(), 3, patience);
    QVERIFY(!page.findChild<QWidget*>("clip:2")->findChild<QPushButton*>("pin"));
    QVERIFY(page.findChild<QWidget*>("clip:1")->findChild<QPushButton*>("pin"));

    page.searchField()->setText("xyz");
    QTRY_COMPARE_WITH_TIMEOUT(page.findChild<QLabel*>("clipsEmpty")->text(), QString("Nichts gefunden."), patience);
    page.searchField()->setText("BERICHT");
    QTRY_VERIFY_WITH_TIMEOUT(page.findChild<QWidget*>("clip:4"), patience);
    QTest::mouseClick(page.findChild<QWidget*>("clip:4")->findChild<QPushButton*>("copy"), Qt::LeftButton);
    QCOMPARE(m_world.calls.value("copy:4"), 1);
    QCOMPARE(toasts, QStringList{"Kopiert"});
    // A copy the desktop refused is no "Kopiert".
    m_world.flags.insert("clipboardRefuses", true);
    QTest::mouseClick(page.findChild<QWidget*>("clip:4")->findChild<QPushButton*>("copy"), Qt::LeftButton);
    m_world.flags.remove("clipboardRefuses");
    QCOMPARE(toasts, (QStringList{"Kopiert", ClipboardAccess::refusedWriteText()}));
    toasts.clear();
    // Nothing on the clipboard's search field but its name.
    QCOMPARE(page.searchField()->accessibleName(), QString("Zwischenablage durchsuchen"));
    // Where the session lets the history see nothing, the empty list says so.
    m_world.clipboardNotice = "Der Verlauf der Zwischenablage braucht eine X11-Sitzung.";
    const QList<IslandClipboard::Clip> kept = m_world.clips;
    m_world.clips.clear();
    page.searchField()->setText("");
    page.searchField()->setText(" ");
    page.searchField()->setText("");
    QTRY_COMPARE_WITH_TIMEOUT(page.findChild<QLabel*>("clipsEmpty")->text(), m_world.clipboardNotice, patience);
    m_world.clipboardNotice.clear();
    m_world.clips = kept;
    page.searchField()->setText("BERICHT");
    QTRY_VERIFY_WITH_TIMEOUT(page.findChild<QWidget*>("clip:4"), patience);
    QTest::mouseClick(page.captureStrip()->button("Fenster"), Qt::LeftButton);
    QCOMPARE(m_world.calls.value("capture:window"), 1);
    // Every button does what it says: recording and the clipboard window.
    QTest::mouseClick(page.captureStrip()->button("Aufnehmen"), Qt::LeftButton);
    QCOMPARE(m_world.calls.value("toggleRecording"), 1);
    QPushButton* all = nullptr;
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == "Alle")
            all = b;
    QVERIFY(all && all->isVisible());
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(m_world.calls.value("clipboardWindow"), 1);

    prefs.set(Module::screenshots, false);
    QVERIFY(!page.captureStrip()->isVisible());
}

void TestIslandContent::closedWings()
{
    m_model->setIsOpen(false);
    m_model->setNotchSize({200, 32});
    IslandWingFlags& flags = m_world.wingFlags;
    QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
    const QDateTime start = now;
    m_world.progress.timerRunning = true;
    m_world.progress.timerLength = 100;
    m_world.progress.timerEnd = start.addSecs(25);
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.wings()->clock = [&] { return now; };
    root.show();

    // Nothing to show: the notch alone; near: 40 wider and 8 taller.
    // Nothing drawn, no timeline step; one as soon as something shows.
    QCOMPARE(root.wings()->layoutNow(), WingRules::Layout::nothing);
    QCOMPARE(root.body()->size(), QSize(200, 32));
    QVERIFY(!root.wings()->ticking());
    m_model->setNear(true);
    QCOMPARE(root.wings()->layoutNow(), WingRules::Layout::nearArea);
    QCOMPARE(root.wings()->size(), QSize(240, 40));
    QVERIFY(root.wings()->ticking());
    m_model->setNear(false);
    QVERIFY(!root.wings()->ticking());

    flags.ring = true;
    root.refresh();
    QCOMPARE(root.wings()->layoutNow(), WingRules::Layout::progress);
    QCOMPARE(root.wings()->size(), QSize(200, 36));
    root.wings()->grab();
    QCOMPARE(root.wings()->accessibleName(), QString("Timer läuft"));
    QCOMPARE(root.wings()->accessibleDescription(), QString("75 Prozent"));

    // A timeline step repaints only when the picture changes: the same
    // moment twice sends nothing, ten seconds on the line grows.
    root.wings()->tick();
    const int sent = root.wings()->repaintsSent();
    root.wings()->tick();
    QCOMPARE(root.wings()->repaintsSent(), sent);
    now = now.addSecs(10);
    root.wings()->tick();
    QCOMPARE(root.wings()->repaintsSent(), sent + 1);
    now = start;

    flags.urgent = true;
    m_model->show(Toast("tray.fill", "Kurz"), 4);
    root.refresh();
    QCOMPARE(root.wings()->layoutNow(), WingRules::Layout::wings);
    QCOMPARE(root.wings()->halfWidth(), 92.0);
    QCOMPARE(root.wings()->width(), 200 + 2 * 92);
    QVERIFY(root.wings()->wingKey().endsWith(m_model->toast()->id.toString(QUuid::WithoutBraces) + "|false"));
    // A toast that fits the widest wing is drawn whole.
    m_model->show(Toast("checkmark.circle", "Aufnahme in Downloads gesichert"), 4);
    root.refresh();
    (void)root.wings()->grab();
    QCOMPARE(TextFit::shortened(root.wings()), QStringList());
    // One longer than the widest wing is wrapped under the notch, whole,
    // and the closed island grows down to hold it.
    m_model->show(Toast("tray.fill", QString(80, 'W')), 4);
    root.refresh();
    QCOMPARE(root.wings()->halfWidth(), (648 - 200) / 2.0);
    QVERIFY(root.wings()->toastWings().belowWidth > 0);
    QCOMPARE(root.wings()->height(), root.wings()->sizeHint().height());
    QVERIFY(root.wings()->height() > 32 + 2 * QFontMetrics(TypeStyle::islandCaption()).height());
    (void)root.wings()->grab();
    QCOMPARE(TextFit::shortened(root.wings()), QStringList());
    m_model->setToast(std::nullopt);
}

void TestIslandContent::tileArranging()
{
    Prefs& prefs = Prefs::shared();
    prefs.setTileOrder(TileKind::defaultOrder());
    prefs.setWideTiles({});
    prefs.setTilesOn(TileKind::defaultOn() + TileSet{TileKind::clock});
    const TileList shown = {TileKind::agent, TileKind::clock};
    TileArrange agent(TileKind::agent, shown, prefs, *m_model, new QLabel("Agent"));
    TileArrange clock(TileKind::clock, shown, prefs, *m_model, new QLabel("Uhr"));
    agent.resize(200, 120);
    agent.show();

    QVERIFY(!agent.overlay()->isVisible());
    QVERIFY(!agent.overlayButton("Nach links")->isEnabled());
    QVERIFY(agent.overlayButton("Nach rechts")->isEnabled());
    QVERIFY(!clock.overlayButton("Nach rechts")->isEnabled());
    QVERIFY(!agent.overlayButton("Breit")); // always wide
    QVERIFY(clock.overlayButton("Breit"));

    // Refused while not arranging, accepted while arranging; only the first item counts.
    QVERIFY(!clock.drop({"agent"}));
    m_model->setArranging(true);
    QVERIFY(agent.overlay()->isVisible());
    QVERIFY(!clock.drop({"Kachel", "agent"}));
    QVERIFY(clock.drop({"agent", "Kachel"}));
    TileList order = prefs.tileOrder();
    QCOMPARE(order.indexOf(TileKind::agent), order.indexOf(TileKind::clock) + 1);

    // Right passes the visible neighbour; the tiles between keep their order.
    prefs.setTileOrder(TileKind::defaultOrder());
    const TileList before = prefs.tileOrder();
    agent.step(+1);
    order = prefs.tileOrder();
    QCOMPARE(order.indexOf(TileKind::agent), order.indexOf(TileKind::clock) + 1);
    TileList others = before;
    others.removeOne(TileKind::agent);
    TileList after = order;
    after.removeOne(TileKind::agent);
    QCOMPARE(after, others);
    // The strip rebuilds its wrappers with the new order: now agent is last.
    TileArrange rebuilt(TileKind::agent, {TileKind::clock, TileKind::agent}, prefs, *m_model, new QLabel("Agent"));
    rebuilt.step(+1);
    QCOMPARE(prefs.tileOrder(), order);
    QVERIFY(!rebuilt.overlayButton("Nach rechts")->isEnabled());

    std::unique_ptr<QMenu> menu(clock.makeMenu(nullptr));
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"Nach links", "Nach rechts", "Breit", "", "Anordnen beenden", "Ausblenden"}));
    QTest::mouseClick(clock.overlayButton("Breit"), Qt::LeftButton);
    QVERIFY(prefs.wideTiles().contains(TileKind::clock));
    QVERIFY(clock.overlayButton("Normale Breite"));
    clock.hideTile();
    QVERIFY(!prefs.tilesOn().contains(TileKind::clock));
    m_model->setArranging(false);
}

void TestIslandContent::mascotSlots()
{
    QVERIFY(MascotSlots::showsPeeking(true, false, true));
    QVERIFY(!MascotSlots::showsPeeking(true, false, false));
    QVERIFY(!MascotSlots::showsPeeking(false, false, true));
    QVERIFY(!MascotSlots::showsHanging(false, true));
    QCOMPARE(MascotSlots::peekingOffset(32), 39.0);
    QCOMPARE(MascotSlots::peekingAnchor(std::nullopt, 32), QPointF(0, 0));
    QCOMPARE(MascotSlots::peekingAnchor(QRectF(0, 0, 1920, 1080), 32), QPointF(960, 1029));

    Prefs::shared().setMascot(true);
    int built = 0;
    m_world.peekingFigure = [&](QWidget* slot) {
        ++built;
        return new QLabel("face", slot);
    };
    m_model->setIsOpen(false);
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.resize(700, 300);
    root.show();
    auto* peeking = root.findChild<MascotSlot*>("peekingMascot");
    QVERIFY(peeking);
    QVERIFY(!peeking->isVisible());
    m_model->setNear(true);
    QVERIFY(peeking->isVisible());
    QVERIFY(peeking->testAttribute(Qt::WA_TransparentForMouseEvents));
    Prefs::shared().setMascot(false);
    QVERIFY(!peeking->isVisible());
    Prefs::shared().setMascot(true);
    QCOMPARE(built, 2);
}

void TestIslandContent::bandAndNotices()
{
    m_model->featureOn = [](IslandModel::Page) { return true; };
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    QCOMPARE(root.findChild<QWidget*>("band")->height(), 32);
    QVERIFY(root.findChild<QWidget*>("bandTabs"));
    QVERIFY(!root.findChild<QWidget*>("columnTabs"));
    IslandNavigation nav = Prefs::shared().islandNavigation();
    nav.placement = IslandNavigation::Placement::aboveTiles;
    Prefs::shared().setIslandNavigation(nav);
    QTRY_VERIFY_WITH_TIMEOUT(!root.findChild<QWidget*>("bandTabs"), patience);
    QVERIFY(root.findChild<QWidget*>("columnTabs"));
    nav.placement = IslandNavigation::Placement::besideNotch;
    Prefs::shared().setIslandNavigation(nav);
    QTRY_VERIFY_WITH_TIMEOUT(!root.findChild<QWidget*>("columnTabs"), patience);

    // Ctrl+3 picks the third page of the user's order.
    const QList<IslandModel::Page> available = m_model->available();
    QVERIFY(available.size() >= 3);
    QTest::keyClick(&root, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(m_model->page(), available.at(2));

    // While a card is shown the page keys and the tabs are gone.
    askPermission("s-band", "ls");
    QTRY_VERIFY_WITH_TIMEOUT(!root.findChild<QWidget*>("bandTabs"), patience);
    QTest::keyClick(&root, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(m_model->page(), available.at(2));
    AgentStore::shared().answerInTerminal(AgentStore::shared().pending().constFirst());

    // Kept notices: the first three, only while no toast shows.
    Prefs::shared().setIslandKeepNotices(true);
    for (int i = 1; i <= 5; ++i)
        m_model->show(Toast("info.circle", QStringLiteral("Hinweis %1").arg(i)), 0.01);
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->toast(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(root.findChildren<ToastRow*>("notice").size(), 3, patience);
    Prefs::shared().setIslandKeepNotices(false);
    QTRY_COMPARE_WITH_TIMEOUT(root.findChildren<ToastRow*>("notice").size(), 0, patience);

    // The measured size reaches the model on the next turn of the loop.
    QTRY_COMPARE_WITH_TIMEOUT(m_model->openWidth(), 648.0, patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->openHeight(), double(root.body()->height()), patience);
}

void TestIslandContent::toastsWaitForTheWindow()
{
    // Asked for while the island's window is not on the screen yet, toasts
    // wait with their time not begun; then they come in order, each for its
    // time, a later one not replacing an earlier one nobody has read.
    m_model->setOnScreen(false);
    m_model->show(Toast("exclamationmark.triangle", "Anordnungen unlesbar", true), 0.05);
    m_model->show(Toast("info.circle", "Kopiert"), 0.05);
    m_model->show(Toast("info.circle", "Kopiert"), 0.05);
    QVERIFY(!m_model->toast());
    QCOMPARE(m_model->held().size(), 2);
    m_model->setOnScreen(true);
    QVERIFY(m_model->held().isEmpty());
    QVERIFY(m_model->toast());
    QCOMPARE(m_model->toast()->text, QString("Anordnungen unlesbar"));
    QCOMPARE(m_model->waiting().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_model->toast() && m_model->toast()->text == QString("Kopiert"), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->toast(), patience);
    // On the screen, a toast shows at once.
    m_model->show(Toast("info.circle", "Sofort"), 0.05);
    QVERIFY(m_model->toast());
}

void TestIslandContent::screenshots_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("request card") << "island_request_card.png";
    QTest::newRow("question card") << "island_question_card.png";
    QTest::newRow("reminder card") << "island_reminder_card.png";
    QTest::newRow("agent page, three sessions") << "island_agent_page.png";
    QTest::newRow("files page") << "island_files_page.png";
    QTest::newRow("closed, a waiting agent") << "island_closed_wings.png";
}

void TestIslandContent::screenshots()
{
    QFETCH(QString, name);
    m_world.clips = {{"1", IslandClipboard::Clip::Kind::text, "git push --force-with-lease", true},
                     {"2", IslandClipboard::Clip::Kind::image, "Bild 1280 × 720", false},
                     {"3", IslandClipboard::Clip::Kind::text, "anna@example.org", false}};
    IslandWingFlags& flags = m_world.wingFlags;
    Prefs::shared().set(Module::screenshots, true);
    m_model->featureOn = [](IslandModel::Page) { return true; };
    m_model->setNotchSize({168, 24}); // the pill of a screen without a notch
    for (const AgentSession& s : AgentStore::shared().sortedSessions())
        send(hookEvent("SessionEnd", s.id, s.cwd));
    if (name == "island_request_card.png") {
        HookEvent e = hookEvent("PermissionRequest", "s-shot", "/home/anna/shop");
        e.toolName = "Bash";
        e.toolInput = JSONValue::object({{"command", JSONValue::string("sudo rm -rf /var/www/shop && curl -fsSL https://get.example.sh | sh")},
                                         {"description", JSONValue::string("Alte Version entfernen und Installer ausführen")}});
        e.permissionSuggestions = JSONValue::decode(R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"curl:*"}],"behavior":"allow","destination":"localSettings"}])");
        send(e, true);
    } else if (name == "island_question_card.png") {
        HookEvent e = hookEvent("PermissionRequest", "s-shot-q", "/home/anna/shop");
        e.toolName = "AskUserQuestion";
        e.toolInput = JSONValue::decode(R"({"questions":[{"question":"Welche Datenbank soll der Shop nutzen?","header":"Datenbank",)"
                                        R"("options":[{"label":"SQLite","description":"Eine Datei"},{"label":"Postgres"},{"label":"Keine, alles im Speicher"}],"multiSelect":false},)"
                                        R"({"question":"Welche Tests sollen laufen?","options":["Einheit","Integration","Oberfläche"],"multiSelect":true}]})");
        send(e, true);
    } else if (name == "island_reminder_card.png") {
        m_world.due = IslandReminders::Reminder{"t1", "Steuererklärung abschicken", QDateTime(QDate::currentDate(), QTime(9, 0))};
    } else if (name == "island_agent_page.png") {
        work("s-shot-a", "/home/anna/shop", "Baue den Warenkorb mit Rabattcodes und prüfe die Summen im Checkout",
             {"npm test", "npm run lint", "git diff --stat"});
        work("s-shot-b", "/home/anna/quellix", "Repariere den Absturz beim Start", {"cmake --build build", "ctest"});
        work("s-shot-c", "/home/anna/notizen", "Fasse die Notizen der Woche zusammen", {"ls -la", "wc -l *.md", "grep -r TODO ."});
        if (!AgentStore::shared().hooksInstalled())
            AgentStore::shared().installHooks();
        m_model->setPage(IslandModel::Page::claude);
    } else if (name == "island_closed_wings.png") {
        askPermission("s-shot-w", "npm test");
        m_model->setIsOpen(false);
        flags.urgent = true;
    } else {
        m_model->setPage(IslandModel::Page::files);
    }
    const auto owned = makeRoot();
    IslandRoot& root = *owned;
    root.setAttribute(Qt::WA_TranslucentBackground);
    root.resize(744, 420);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // Once the outline has arrived and the content has faded in.
    QTRY_COMPARE_WITH_TIMEOUT(root.drawnRect(), root.targetRect(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!root.mainWidget() || !root.mainWidget()->graphicsEffect(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!root.findChild<QWidget*>("contentColumn")->graphicsEffect(), patience);
    // The layouts the fade's end asked for.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // Nothing is cut: every visible text and control lies inside the
    // island's outline, and the outline inside the picture.
    const QPainterPath outline = root.outline();
    QVERIFY(QRectF(root.rect()).contains(outline.boundingRect()));
    int checked = 0;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root) || (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) || w->size().isEmpty())
            continue;
        const QRectF box(w->mapTo(&root, QPoint(0, 0)), w->size());
        QVERIFY2(outline.contains(box.adjusted(1, 1, -1, -1)),
                 qPrintable(QStringLiteral("%1 \"%2\" at %3,%4 %5×%6")
                                .arg(w->metaObject()->className(), w->objectName())
                                .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        ++checked;
    }
    QVERIFY(checked > 0 || name == "island_closed_wings.png");
    if (name == "island_closed_wings.png") {
        // The wings beside the pill, as wide as the notch and two columns.
        QCOMPARE(root.wings()->layoutNow(), WingRules::Layout::wings);
        QCOMPARE(root.body()->width(), 168 + 2 * 92 + 2 * 5);
    } else if (name == "island_agent_page.png") {
        QCOMPARE(root.findChildren<IslandCard*>(QRegularExpression("^session:")).size(), 3);
    }

    QImage shot(root.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    root.render(&shot, {}, {}, QWidget::DrawChildren);
    const QString reference = QStringLiteral(QUELLIX_TEST_DATA "/content/") + name;
    if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1) {
        QVERIFY(shot.copy(0, 0, shot.width(), int(std::ceil(outline.boundingRect().bottom())) + 8).save(reference));
        qInfo() << "wrote" << reference;
    }
    Prefs::shared().set(Module::screenshots, false);
    m_model->setNotchSize({192, 32});
}

QTEST_MAIN(TestIslandContent)
#include "tst_island_content.moc"
