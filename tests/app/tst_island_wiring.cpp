// The island's parts as the program joins them: each one answers from the
// running feature behind it. The features are driven through their own
// objects (a waiting hook request, a due task, a player on the session bus,
// a screenshot on the shelf …) and the part must tell it; no fake stands in.

#include "app/island_wiring.h"
#include "app/windows.h"
#include "core/settings_navigation.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/agent/views/agent_request_card.h"
#include "features/agent/views/claude_page.h"
#include "features/assistant/assistant.h"
#include "features/assistant/spoken_question.h"
#include "features/assistant/views/assistant_card.h"
#include "features/calendar/calendar_service.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/views/screenshot_card.h"
#include "features/clipboard/clipboard_history.h"
#include "features/downloads/views/download_page.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/island/views/files_page.h"
#include "features/island/views/shelf_file_item.h"
#include "features/island/mascot/views/peeking_mascot.h"
#include "features/nowplaying/now_playing.h"
#include "features/systemtools/system_stats.h"
#include "features/today/quick_timer.h"
#include "features/today/shelf.h"
#include "features/today/today_store.h"
#include "features/today/views/shelf_tile.h"
#include "features/today/views/today_view.h"
#include "features/zeru/views/zeru_panel.h"
#include "features/weather/weather_settings.h"
#include "features/zeru/zeru_model.h"
#include "ui/symbols.h"

#include "support/fake_media_player.h"
#include "support/patience.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractButton>
#include <QLineEdit>
#include <QUuid>

class TestIslandWiring final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    IslandParts& parts() { return IslandWiring::parts(); }

    QString file(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    /// A part's watch fires when its feature changes.
    template <typename Change>
    static bool watched(IslandWatched& part, Change change)
    {
        QObject context;
        int calls = 0;
        part.watch(&context, [&calls] { ++calls; });
        change();
        QCoreApplication::processEvents();
        return calls > 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Prefs& prefs = Prefs::shared();
        for (Module m : {Module::island, Module::agent, Module::today, Module::assistant, Module::zeru,
                         Module::downloads, Module::screenshots})
            prefs.set(m, true);
    }

    void theControllerRunsOnTheProgramsParts()
    {
        IslandParts& controllers = IslandController::shared().parts();
        QCOMPARE(&controllers.agent, &parts().agent);
        QCOMPARE(&controllers.tiles, &parts().tiles);
        QCOMPARE(&controllers.shell, &parts().shell);
    }

    void agentRequestsSessionsAndFiles()
    {
        AgentStore& store = AgentStore::shared();
        IslandAgent& agent = parts().agent;
        QVERIFY(!agent.firstRequest());
        HookRequest request;
        request.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        request.wait = true;
        request.event.eventName = QStringLiteral("PermissionRequest");
        request.event.sessionID = QStringLiteral("s-wiring");
        request.event.cwd = QStringLiteral("/home/anna/shop");
        request.event.toolName = QStringLiteral("Bash");
        request.event.toolInput = JSONValue::object({{"command", JSONValue::string("npm test")}});
        QVERIFY(watched(agent, [&] { store.receive(request, [](const HookReply&) { return true; }); }));
        QCOMPARE(agent.firstRequest(), std::optional<QString>(request.id));
        QCOMPARE(agent.headline(), std::optional<AgentStatus>(AgentStatus::needsPermission));
        QWidget parent;
        QVERIFY(qobject_cast<AgentRequestCard*>(agent.requestCard(&parent)));
        QVERIFY(qobject_cast<ClaudePage*>(agent.page(&parent)));
        // Held open while the request waits; the island's wings say so.
        QVERIFY(IslandController::shared().hasUrgentWings());
        store.answerInTerminal(store.pending().constFirst());
        QVERIFY(!agent.firstRequest());

        QVERIFY(agent.takesFiles());
        const QUrl sketch = QUrl::fromLocalFile(file(QStringLiteral("Skizze.png")));
        agent.addFiles({sketch});
        QCOMPARE(store.filesForClaude(), QList<QUrl>{sketch});
        Prefs::shared().set(Module::agent, false);
        QVERIFY(!agent.takesFiles());
        Prefs::shared().set(Module::agent, true);
    }

    void todayRemindersCountdownsPageAndShelf()
    {
        TodayStore& today = TodayStore::shared();
        (void)today.addTask(QStringLiteral("Zahnarzt anrufen"));
        TaskItem task = today.openTasks().constLast();
        today.remindAt(task, QDateTime::currentDateTime().addSecs(-60));
        today.start();
        QTRY_VERIFY_WITH_TIMEOUT(parts().reminders.due().has_value(), patience);
        QCOMPARE(parts().reminders.due()->title, QStringLiteral("Zahnarzt anrufen"));
        parts().reminders.done(parts().reminders.due()->id);
        QVERIFY(!parts().reminders.due());
        today.stop();

        QVERIFY(watched(parts().countdowns, [] { QuickTimer::shared().start(5); }));
        const WingRules::Progress running = parts().countdowns.progress(QDateTime::currentDateTimeUtc());
        QVERIFY(running.timerRunning);
        QCOMPARE(running.timerLength, 300.0);
        QuickTimer::shared().cancel();
        QVERIFY(!parts().countdowns.progress(QDateTime::currentDateTimeUtc()).timerRunning);

        QWidget parent;
        QVERIFY(qobject_cast<TodayView*>(parts().today.page(&parent)));

        const QUrl plan = QUrl::fromLocalFile(file(QStringLiteral("Plan.pdf")));
        QVERIFY(watched(parts().shelf, [&] { parts().shelf.add({plan}); }));
        QVERIFY(Shelf::shared().files().contains(plan));
        QVERIFY(parts().shelf.files().contains(plan));
    }

    void musicOfAPlayerOnTheBus()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        NowPlaying& music = NowPlaying::shared();
        music.start();
        FakeMediaPlayer player(QStringLiteral("wiring"));
        QVERIFY(player.appear());
        // Its cover, as players name a file of their own.
        QImage art(40, 40, QImage::Format_RGB32);
        art.fill(QColor(200, 40, 40));
        const QString cover = file(QStringLiteral("cover.png"), QByteArray());
        QVERIFY(art.save(cover));
        QVERIFY(watched(parts().music, [&] {
            player.play(FakeMediaPlayer::track(QStringLiteral("Lied"), QStringList{QStringLiteral("Band")},
                                               QStringLiteral("Platte"), 200, QUrl::fromLocalFile(cover).toString()));
            QTRY_VERIFY_WITH_TIMEOUT(parts().music.playing(), patience);
        }));
        // The wings' cover and the colour of the equalizer.
        QTRY_VERIFY_WITH_TIMEOUT(!parts().music.cover().isNull(), patience);
        QCOMPARE(parts().music.coverColor(), QColor(200, 40, 40));
        QVERIFY(IslandController::shared().hasQuietWings());
        player.play(FakeMediaPlayer::track(QStringLiteral("Lied"), QStringList{QStringLiteral("Band")},
                                           QStringLiteral("Platte"), 200),
                    QStringLiteral("Paused"));
        QTRY_VERIFY_WITH_TIMEOUT(!parts().music.playing(), patience);
        player.quit();
        music.stop();
    }

    void theNextMeeting()
    {
        CalendarService& calendars = CalendarService::shared();
        // The service loads what the desktop's calendars hold (its first load
        // a while after start, the Today page's refresh), and a load's answer
        // replaces what is set here: the event is set once none is under way
        // and none is due.
        calendars.refreshIfStale();
        QTRY_VERIFY_WITH_TIMEOUT(!calendars.loading(), patience);
        CalendarService::Event event;
        event.id = QStringLiteral("wiring-1");
        event.title = QStringLiteral("Planung");
        event.start = QDateTime::currentDateTime().addSecs(240);
        event.end = event.start.addSecs(1800);
        QVERIFY(watched(parts().meetings, [&] { calendars.setNext(event); }));
        QCOMPARE(parts().meetings.nextStart(), std::optional<QDateTime>(event.start));
        QVERIFY(IslandController::shared().hasUrgentWings());
        calendars.setNext(std::nullopt);
        QVERIFY(!parts().meetings.nextStart());
    }

    // The files page shows the shelf's own tile: the parked files as items,
    // following the shelf while the page shows.
    void filesPageShowsTheRealShelf()
    {
        Shelf& shelf = Shelf::shared();
        shelf.setFiles({});
        const QUrl plan = QUrl::fromLocalFile(file(QStringLiteral("Plan.pdf")));
        shelf.add({plan});
        FilesPage page(parts(), Prefs::shared(), {});
        page.show();
        QVERIFY(qobject_cast<ShelfTile*>(page.shelf()));
        // The items, by the names they carry (the item class has no meta
        // object of its own to look it up by).
        const auto items = [&page] {
            QList<ShelfFileItem*> out;
            for (QWidget* w : page.shelf()->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^shelfItem:"))))
                out << static_cast<ShelfFileItem*>(w);
            return out;
        };
        QCOMPARE(items().size(), 1);
        QCOMPARE(items().constFirst()->url(), plan);
        // The icon of the file's type, from the one lookup of file icons.
        QCOMPARE(items().constFirst()->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().toImage(),
                 Symbols::fileIcon(plan.toLocalFile()).pixmap(40, 40).toImage());
        const QUrl notes = QUrl::fromLocalFile(file(QStringLiteral("Notizen.txt")));
        shelf.add({notes});
        QTRY_COMPARE_WITH_TIMEOUT(items().size(), 2, patience);
        shelf.remove(plan);
        QTRY_COMPARE_WITH_TIMEOUT(items().size(), 1, patience);
        QCOMPARE(items().constFirst()->url(), notes);
        shelf.setFiles({});
    }

    void cardsOfScreenshotAssistantAndConverter()
    {
        QWidget parent;
        const QString shot = file(QStringLiteral("Bildschirmfoto.png"), QByteArray());
        QImage(40, 30, QImage::Format_RGB32).save(shot);
        QVERIFY(watched(parts().screenshot, [&] { ScreenshotShelf::shared().show(shot, false); }));
        QVERIFY(parts().screenshot.showsCard());
        QVERIFY(qobject_cast<ScreenshotCard*>(parts().screenshot.card(&parent)));

        Assistant& assistant = Assistant::shared();
        QVERIFY(watched(parts().assistant, [&] { assistant.setVisible(true); }));
        QVERIFY(parts().assistant.showsCard());
        QVERIFY(qobject_cast<AssistantCard*>(parts().assistant.card(&parent)));
        assistant.setConversationActive(true);
        parts().assistant.endConversation();
        QVERIFY(!assistant.conversationActive());
        assistant.setVisible(false);
        QVERIFY(!parts().assistant.showsCard());

        QVERIFY(parts().conversion.takesFiles());
        QVERIFY(watched(parts().conversion, [&] { parts().conversion.load({QUrl::fromLocalFile(shot)}); }));
        QVERIFY(parts().conversion.showsCard());
        QVERIFY(qobject_cast<ZeruPanel*>(parts().conversion.card(&parent)));
        ZeruModel::shared().clear();
        QVERIFY(!parts().conversion.showsCard());
    }

    // The program's spoken conversation: the answer said while the island
    // shows it, the microphone listens again (here it has nothing to hear
    // and the conversation ends); with nobody looking it ends at once.
    void theSpokenConversationOfTheProgram()
    {
        Assistant& assistant = Assistant::shared();
        Prefs::shared().setConversationMode(true);
        assistant.setVisible(false);
        IslandModel::shared().setIsOpen(false);
        QSignalSpy listening(&SpokenQuestion::shared(), &SpokenQuestion::listeningChanged);
        assistant.setConversationActive(true);
        assistant.speechFinished();
        QVERIFY(!assistant.conversationActive());
        QCOMPARE(listening.count(), 0);

        IslandModel::shared().setIsOpen(true);
        assistant.setConversationActive(true);
        assistant.speechFinished();
        QTRY_VERIFY_WITH_TIMEOUT(listening.count() > 0 || !assistant.conversationActive(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!SpokenQuestion::shared().listening(), patience);
        QVERIFY(listening.count() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!assistant.conversationActive(), patience);
        IslandModel::shared().setIsOpen(false);
    }

    void clipboardAndCaptureStrip()
    {
        ClipboardHistory& history = ClipboardHistory::shared();
        QVERIFY(watched(parts().clipboard, [&] { history.ingest(QStringLiteral("anna@example.org")); }));
        const QList<IslandClipboard::Clip> clips = parts().clipboard.clips(QStringLiteral("anna"));
        QCOMPARE(clips.size(), 1);
        QCOMPARE(clips.first().preview, QStringLiteral("anna@example.org"));
        parts().clipboard.togglePin(clips.first().id);
        QVERIFY(parts().clipboard.clips(QStringLiteral("anna")).first().pinned);

        // The strip's help names the shortcut bound to a capture.
        HotKeys& keys = HotKeys::shared();
        const std::optional<Shortcut> bound = keys.shortcut(HotKeyAction::captureWindow);
        QCOMPARE(parts().capture.shortcut(QStringLiteral("captureWindow")),
                 bound ? std::optional<QString>(bound->display()) : std::nullopt);
        QVERIFY(!parts().capture.shortcut(QStringLiteral("noSuchAction")));
        QVERIFY(!parts().capture.recording());
        // A shortcut bound while the strip shows reaches its help.
        const Shortcut other{0x13, Shortcut::control | Shortcut::shift};
        QVERIFY(watched(parts().capture, [&] { keys.change(HotKeyAction::captureWindow, other); }));
        QCOMPARE(parts().capture.shortcut(QStringLiteral("captureWindow")), std::optional<QString>(other.display()));
        keys.reset();
    }

    void downloadsPage()
    {
        QWidget parent;
        QVERIFY(parts().downloads.on());
        QVERIFY(qobject_cast<DownloadPage*>(parts().downloads.page(&parent)));
        QVERIFY(!parts().downloads.active());
        Prefs::shared().set(Module::downloads, false);
        QVERIFY(!parts().downloads.on());
        Prefs::shared().set(Module::downloads, true);
    }

    void everyTileKindHasItsTile()
    {
        QWidget parent;
        for (TileKind kind : TileKind::allCases()) {
            QVERIFY2(parts().tiles.builds(kind), qPrintable(kind.rawValue()));
            QVERIFY2(parts().tiles.view(kind, &parent), qPrintable(kind.rawValue()));
        }
    }

    void theWeatherHintOpensTheCitySetting()
    {
        // Without a city the tile says where to set one, and a click takes
        // the user there: the settings window at the island's page.
        Prefs::shared().setWeatherCity(QString());
        SettingsNavigation::shared().setPage(SettingsPage::about);
        QWidget parent;
        QWidget* tile = parts().tiles.view(TileKind::weather, &parent);
        auto* link = tile->findChild<QAbstractButton*>(QStringLiteral("setCity"));
        QVERIFY(link);
        parent.show();
        QVERIFY(link->isVisible());
        link->click();
        QCOMPARE(SettingsNavigation::shared().page(), SettingsPage::island);
        QWidget* settings = Windows::window(Windows::Kind::settings);
        QVERIFY(settings && settings->isVisible());
        // At the city field, far down the page: in view and ready to type.
        auto* city = settings->findChild<QLineEdit*>(QLatin1String(WeatherSettings::cityField));
        QVERIFY(city);
        QTRY_COMPARE_WITH_TIMEOUT(settings->focusWidget(), city, 5000);
        QVERIFY(!city->visibleRegion().isEmpty());
        QCOMPARE(city->visibleRegion().boundingRect(), city->rect());
        Windows::close(Windows::Kind::settings);
    }

    void theMascotAndTheShell()
    {
        QWidget slot;
        QVERIFY(qobject_cast<PeekingMascot*>(parts().mascot.peekingFigure(&slot)));
        QVERIFY(parts().mascot.hangingFigure(&slot));
        // Opening sets the system values live while someone can see them.
        SystemStats& stats = SystemStats::shared();
        stats.startSlow();
        parts().shell.opened();
        QVERIFY(stats.live());
        parts().shell.closed();
        QVERIFY(!stats.live());
        stats.stopSlow();
    }

    /// The island's gear closes the island before the settings window
    /// opens: left open, its backdrop lay over the new window, dimmed.
    void aWindowAskedForFromTheIslandClosesIt()
    {
        IslandController::shared().start();
        IslandController::shared().open(std::nullopt, true, false);
        QTRY_VERIFY_WITH_TIMEOUT(IslandModel::shared().isOpen(), 5000);
        parts().shell.openSettings(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!IslandModel::shared().isOpen(), 5000);
        if (QWidget* settings = Windows::window(Windows::Kind::settings))
            settings->close();
        IslandController::shared().stop();
    }
};

QTEST_MAIN(TestIslandWiring)
#include "tst_island_wiring.moc"
