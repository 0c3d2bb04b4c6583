// The tool tiles' objects over their real seams: the rates against a local
// server that answers like the Frankfurter service, the converter tile that
// shows them, the colour memory and the shortcut runner with real scripts.

#include "core/defaults.h"
#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/capture/color_samples.h"
#include "features/island/tiles/converter_tile.h"
#include "features/island/tiles/currency_rates.h"
#include "features/today/views/quick_note_tile.h"
#include "features/island/tiles/quit_apps_tile.h"
#include "features/island/tiles/shortcut_runner.h"
#include "features/today/views/timer_tile.h"
#include "features/today/views/todo_tile.h"
#include "features/today/quick_timer.h"
#include "support/patience.h"
#include "features/today/today_store.h"
#include "platform/fake/desktop_entries_fake.h"
#include "platform/fake/window_system_fake.h"
#include "ui/island_icon_button.h"
#include "support/local_http_server.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

using Answer = LocalHttpServer::Answer;

QByteArray latest()
{
    QFile f(QStringLiteral(QUELLIX_TEST_DATA "/tiles/frankfurter_latest.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeScript(const QString& folder, const QString& name, const QByteArray& body)
{
    QFile f(QDir(folder).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

Q_DECLARE_METATYPE(LocalHttpServer::Answer)

class TstToolTiles final : public QObject {
    Q_OBJECT
private:
    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<Defaults> store;
    Answer answer;

    std::unique_ptr<CurrencyRates> rates()
    {
        auto r = std::make_unique<CurrencyRates>(*store, [this] { return clock; });
        r->setBase(server->base());
        r->setTimeoutMs(400);
        return r;
    }
    qsizetype asked() const { return server->received.size(); }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<LocalHttpServer>();
        answer = Answer{200, latest()};
        server->handler = [this](const QUrl&) { return answer; };
        store = std::make_unique<Defaults>(QStringLiteral("ch.tarnwick.quellix.test.rates"));
        store->removeAll();
    }
    void cleanup()
    {
        store.reset();
        server.reset();
    }

    void ratesAreFetchedCachedAndRefreshedTwiceADay()
    {
        auto first = rates();
        first->refreshIfNeeded();
        QTRY_VERIFY_WITH_TIMEOUT(!first->loading(), patience);
        QCOMPARE(asked(), 1);
        QCOMPARE(server->received.first().target.path(), QStringLiteral("/v1/latest"));
        QCOMPARE(server->received.first().target.query(), QStringLiteral("base=EUR"));
        QCOMPARE(first->rates().value(QStringLiteral("CHF")), 0.9412);
        QCOMPARE(first->day(), QStringLiteral("2026-12-12"));
        QVERIFY(store->contains(QStringLiteral("rates.eur")));
        QCOMPARE(store->string(QStringLiteral("rates.day")), QStringLiteral("2026-12-12"));
        QCOMPARE(store->date(QStringLiteral("rates.fetched")), clock);

        // After a restart 11 hours on: the cache, without a request.
        clock = clock.addSecs(11 * 3600);
        auto again = rates();
        QCOMPARE(again->rates(), first->rates());
        again->refreshIfNeeded();
        QVERIFY(!again->loading());
        QCOMPARE(asked(), 1);
        // Past 12 hours it asks again, but once a minute at most.
        clock = clock.addSecs(3600 + 1);
        answer = Answer{404, "<html>Not Found</html>", Answer::Kind::answer, 0, "text/html"};
        again->refreshIfNeeded();
        QTRY_VERIFY_WITH_TIMEOUT(!again->loading(), patience);
        QCOMPARE(asked(), 2);
        QVERIFY(!again->failed()); // the cache stays in use
        QCOMPARE(again->rates(), first->rates());
        clock = clock.addSecs(60);
        again->refreshIfNeeded();
        QCOMPARE(asked(), 2);
        clock = clock.addSecs(1);
        again->refreshIfNeeded();
        QTRY_VERIFY_WITH_TIMEOUT(!again->loading(), patience);
        QCOMPARE(asked(), 3);
    }

    void failuresWithoutCache_data()
    {
        QTest::addColumn<Answer>("reply");
        QTest::newRow("error page") << Answer{404, "<html>Not Found</html>", Answer::Kind::answer, 0, "text/html"};
        QTest::newRow("empty rates") << Answer{200, R"({"date":"2026-12-12","rates":{}})"};
        QTest::newRow("not the answer") << Answer{200, R"({"message":"not found"})"};
        QTest::newRow("stall") << Answer{200, {}, Answer::Kind::stall};
    }

    void failuresWithoutCache()
    {
        QFETCH(Answer, reply);
        answer = reply;
        auto r = rates();
        Prefs::shared().setConverterDraft(QStringLiteral("100 chf in eur"));
        IslandModel model;
        ConverterTile tile(*r, Prefs::shared(), model, [this] { return clock; });
        tile.show(); // coming into view fetches
        QVERIFY(r->loading());
        QCOMPARE(tile.result(), QStringLiteral("–"));
        QCOMPARE(tile.detail(), QStringLiteral("Kurse werden geladen …"));
        QTRY_VERIFY_WITH_TIMEOUT(!r->loading(), patience);
        QVERIFY(r->failed());
        QCOMPARE(tile.result(), QStringLiteral("–"));
        QCOMPARE(tile.detail(), QStringLiteral("Kurse nicht erreichbar"));
        // Return on "–" copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        QTest::keyClick(tile.findChild<QLineEdit*>(QStringLiteral("converterInput")), Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        QVERIFY(!model.toast());
        Prefs::shared().setConverterDraft(QString());
    }

    void tileCopiesTheResult()
    {
        auto r = rates();
        IslandModel model;
        Prefs::shared().setConverterDraft(QString());
        ConverterTile tile(*r, Prefs::shared(), model, [this] { return clock; });
        tile.show();
        QTRY_VERIFY_WITH_TIMEOUT(!r->rates().isEmpty(), patience);
        auto* field = tile.findChild<QLineEdit*>(QStringLiteral("converterInput"));
        QTest::keyClicks(field, QStringLiteral("100 chf in eur"));
        QCOMPARE(Prefs::shared().converterDraft(), QStringLiteral("100 chf in eur"));
        QCOMPARE(tile.result(), QStringLiteral("106.25 EUR"));
        QCOMPARE(tile.detail(), QStringLiteral("100.00 CHF · Kurs der EZB vom 12.12."));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("106.25 EUR"));
        QVERIFY(model.toast());
        QCOMPARE(model.toast()->text, QStringLiteral("Kopiert: 106.25 EUR"));
        Prefs::shared().setConverterDraft(QString());
    }

    void todayTiles()
    {
        QTemporaryDir dir;
        auto today = TodayStore::makeForTesting(dir.filePath(QStringLiteral("today.json")), [this] { return clock; });
        today->setNote(QStringLiteral("Einkaufen"));
        Prefs::shared().setNoteDraft(QString());
        QuickNoteTile note(*today, Prefs::shared());
        auto* field = note.findChild<QLineEdit*>(QStringLiteral("noteInput"));
        auto* toNote = note.findChild<QAbstractButton*>(QStringLiteral("toNote"));
        QTest::keyClicks(field, QStringLiteral(" \t "));
        QVERIFY(!toNote->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(today->data().note, QStringLiteral("Einkaufen"));
        field->clear();
        QTest::keyClicks(field, QStringLiteral("  Milch "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(today->data().note, QStringLiteral("Einkaufen\nMilch"));
        QCOMPARE(note.findChild<QLabel*>(QStringLiteral("noteLine"))->text(), QStringLiteral("In der Notiz: Milch"));
        QVERIFY(field->text().isEmpty());
        QVERIFY(Prefs::shared().noteDraft().isEmpty());
        QTest::keyClicks(field, QStringLiteral("Anrufen"));
        note.findChild<QAbstractButton*>(QStringLiteral("asTask"))->click();
        QCOMPARE(today->data().note, QStringLiteral("Einkaufen\nMilch"));
        QCOMPARE(note.findChild<QLabel*>(QStringLiteral("noteLine"))->text(), QStringLiteral("Aufgabe: Anrufen"));

        for (const char* title : {"Zwei", "Drei", "Vier", "Fünf"})
            (void)today->addTask(QString::fromUtf8(title));
        TodoTile todo(*today);
        QCOMPARE(todo.findChild<QLabel*>(QStringLiteral("openCount"))->text(), QStringLiteral("5"));
        const auto rows = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QStringList titles;
            for (auto* b : todo.findChildren<QAbstractButton*>()) {
                if (b->objectName().startsWith(QLatin1String("task:")))
                    titles.append(b->text());
            }
            return titles;
        };
        QCOMPARE(rows().size(), 3);
        const QString first = rows().first();
        todo.findChild<QAbstractButton*>(QStringLiteral("task:") + today->openTasks().first().id.toString(QUuid::WithoutBraces))->click();
        QCOMPARE(todo.findChild<QLabel*>(QStringLiteral("openCount"))->text(), QStringLiteral("4"));
        QCOMPARE(rows().size(), 3);
        QVERIFY(!rows().contains(first));
        auto* newTask = todo.findChild<QLineEdit*>(QStringLiteral("newTask"));
        QTest::keyClicks(newTask, QStringLiteral("  Zwei   Blanks  "));
        QTest::keyClick(newTask, Qt::Key_Return);
        QVERIFY(newTask->text().isEmpty());
        QCOMPARE(today->openTasks().last().title, QStringLiteral("Zwei Blanks"));

        auto timer = QuickTimer::makeForTesting([this] { return clock; });
        TimerTile tile(*timer, [this] { return clock; });
        tile.show();
        tile.findChild<QAbstractButton*>(QStringLiteral("preset:25"))->click();
        QVERIFY(timer->running());
        QCOMPARE(tile.left(), QStringLiteral("25:00"));
        clock = clock.addSecs(61);
        QTRY_COMPARE_WITH_TIMEOUT(tile.left(), QStringLiteral("23:59"), patience);
        tile.findChild<QAbstractButton*>(QStringLiteral("stopTimer"))->click();
        QVERIFY(!timer->running());
        QVERIFY(tile.findChild<QAbstractButton*>(QStringLiteral("preset:1"))->isVisible());
    }

    void recentColours()
    {
        QString copied;
        QList<Toast> toasts;
        ColorSamples::Environment env;
        QList<std::optional<QString>> picks{QStringLiteral("#FF8000"), std::nullopt};
        env.sampler = [&](std::function<void(std::optional<QString>)> done) { done(picks.takeFirst()); };
        ColorHex::CopyFormat format = ColorHex::CopyFormat::rgb;
        env.format = [&] { return format; };
        env.copyText = [&](const QString& text, std::function<void(bool)> done) {
            copied = text;
            done(true);
        };
        env.toast = [&](const Toast& t, double) { toasts.append(t); };
        {
            ColorSamples colors(*store, env);
            for (const char* hex : {"#000001", "#000002", "#000003", "#000004", "#000005"})
                colors.add(QString::fromLatin1(hex));
            colors.pick();
            QCOMPARE(colors.recent(), (QStringList{"#FF8000", "#000005", "#000004", "#000003", "#000002"}));
            QCOMPARE(copied, QStringLiteral("rgb(255, 128, 0)"));
            QCOMPARE(toasts.last().text, QStringLiteral("rgb(255, 128, 0) kopiert"));
            // Cancelling changes nothing.
            const qsizetype shown = toasts.size();
            colors.pick();
            QCOMPARE(toasts.size(), shown);
            colors.add(QStringLiteral("#000003"));
            QCOMPARE(colors.recent(), (QStringList{"#000003", "#FF8000", "#000005", "#000004", "#000002"}));
            // A swatch copies in the format now chosen, and leaves the order.
            format = ColorHex::CopyFormat::hsl;
            colors.copy(QStringLiteral("#FF8000"));
            QCOMPARE(copied, QStringLiteral("hsl(30, 100%, 50%)"));
            QCOMPARE(colors.recent().first(), QStringLiteral("#000003"));
        }
        ColorSamples reread(*store, env);
        QCOMPARE(reread.recent(), (QStringList{"#000003", "#FF8000", "#000005", "#000004", "#000002"}));
    }

    void quitAppsAsksAndForcesOnlyWhatItMay()
    {
        // A real process of ours to end, and windows of other kinds around it.
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QProcess other;
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted() && other.waitForStarted());
        const auto window = [](quint32 id, qint64 pid, const char* cls, const QString& machine) {
            ClientWindow w;
            w.id = id;
            w.pid = pid;
            w.wmClass = QString::fromLatin1(cls);
            w.machine = machine;
            return w;
        };
        FakeWindowSystem windows;
        windows.windows = {window(1, child.processId(), "Zeditor", QSysInfo::machineHostName()),
                           window(2, other.processId(), "Fremd", QStringLiteral("anderswo")), // a number of another machine
                           window(3, QCoreApplication::applicationPid(), "Quellix", QString()),
                           window(4, child.processId(), "Zeditor", QString())};
        FakeDesktopEntries entries;
        entries.add(QStringLiteral("Editor"), QStringLiteral("Zeditor"));
        QList<QString> asked;
        bool answer = false;
        QuitAppsTile tile(windows, entries, [&] { return qint64(other.processId()); }, [&](QWidget*, const QString& name) {
            asked.append(name);
            return answer;
        });
        QCOMPARE(tile.apps().size(), 2);
        QCOMPARE(tile.apps().at(0).name, QStringLiteral("Editor"));
        QCOMPARE(tile.apps().at(1).name, QStringLiteral("Fremd"));
        const auto row = [&](qint64 pid) { return tile.findChild<QWidget*>(QStringLiteral("app:%1").arg(pid)); };
        QVERIFY(row(child.processId())->findChild<IslandIconButton*>(QStringLiteral("forceQuit")));
        QVERIFY(!row(other.processId())->findChild<IslandIconButton*>(QStringLiteral("forceQuit")));

        auto* force = row(child.processId())->findChild<IslandIconButton*>(QStringLiteral("forceQuit"));
        force->click();
        QCOMPARE(asked, QList<QString>{QStringLiteral("Editor")});
        QVERIFY(!child.waitForFinished(200)); // "Abbrechen"
        answer = true;
        force->click();
        QVERIFY(child.waitForFinished(3000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // "Andere" asks all but the one in front to close.
        tile.findChild<QAbstractButton*>(QStringLiteral("quitOthers"))->click();
        QCOMPARE(windows.closed, (QList<quint32>{1, 4}));

        other.kill();
        other.waitForFinished(3000);
        windows.windows.clear();
        Q_EMIT windows.clientsChanged();
        QVERIFY(tile.apps().isEmpty());
        QVERIFY(tile.findChild<QLabel*>(QStringLiteral("noApps")));
        QVERIFY(tile.findChild<QAbstractButton*>(QStringLiteral("quitOthers"))->isHidden());
    }

    // More apps than the tile has room for: the rows it shows are whole
    // (none cut at its foot), at the top of the list and scrolled to its
    // end, where the last row shows whole.
    void quitAppsShowsWholeRows()
    {
        FakeWindowSystem windows;
        for (quint32 i = 1; i <= 9; ++i) {
            ClientWindow w;
            w.id = i;
            w.pid = 3'000'000 + i;
            w.wmClass = QStringLiteral("Programm%1").arg(i);
            windows.windows.append(w);
        }
        FakeDesktopEntries entries;
        QuitAppsTile tile(windows, entries, [] { return qint64(0); }, [](QWidget*, const QString&) { return false; });
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QCOMPARE(tile.apps().size(), 9);
        auto* scroll = tile.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* viewport = scroll->viewport();
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const auto wholeRows = [&](QStringList* names) {
            const QRect shown = viewport->mask().isEmpty() ? viewport->rect() : viewport->mask().boundingRect();
            for (const QuitAppsRules::App& app : tile.apps()) {
                auto* row = tile.findChild<QWidget*>(QStringLiteral("app:%1").arg(app.pid));
                if (!row)
                    return false;
                const QRect at(row->mapTo(viewport, QPoint(0, 0)), row->size());
                if (shown.intersects(at) && !shown.contains(at)) {
                    qWarning("%s cut: %d,%d %d×%d in %d px", qPrintable(app.name), at.x(), at.y(), at.width(), at.height(),
                             shown.height());
                    return false;
                }
                if (shown.contains(at))
                    *names << app.name;
            }
            return true;
        };
        QStringList top;
        QVERIFY(wholeRows(&top));
        QVERIFY(top.size() >= 2 && top.size() < 9);
        bar->setValue(bar->maximum());
        QStringList end;
        QVERIFY(wholeRows(&end));
        QCOMPARE(end.size(), top.size());
        QCOMPARE(end.last(), tile.apps().last().name);
    }

    void shortcutsRunTheirScriptOnly()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Kurzbefehle"));
        QVERIFY(QDir().mkpath(folder));
        const QString marker = dir.filePath(QStringLiteral("ran"));
        writeScript(folder, QStringLiteral("Büro \"leise\" 'jetzt'"), "echo \"$#\" > '" + marker.toUtf8() + "'\n");
        writeScript(folder, QStringLiteral("Kaputt"), "exit 1\n");
        writeScript(folder, QStringLiteral(".versteckt"), "exit 0\n");
        QFile plain(QDir(folder).filePath(QStringLiteral("Notiz.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(ShortcutRunner::available(folder), (QStringList{"Büro \"leise\" 'jetzt'", "Kaputt"}));

        QList<Toast> toasts;
        const auto toast = [&](const Toast& t, double) { toasts.append(t); };
        QObject context;
        ShortcutRunner::run(ShortcutButton::make(QStringLiteral("Büro \"leise\" 'jetzt'"), "bolt.fill"), folder, &context, toast);
        QCOMPARE(toasts.first().text, QStringLiteral("Büro \"leise\" 'jetzt' läuft…"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, patience);
        QCOMPARE(toasts.last().text, QStringLiteral("Büro \"leise\" 'jetzt' erledigt"));
        QVERIFY(!toasts.last().warm);
        QFile ran(marker);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(ran.readAll().trimmed(), QByteArray("0")); // no arguments

        toasts.clear();
        ShortcutRunner::run(ShortcutButton::make(QStringLiteral("Kaputt"), "bolt.fill"), folder, &context, toast);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, patience);
        QCOMPARE(toasts.last().text, QStringLiteral("Kaputt ist fehlgeschlagen"));
        QVERIFY(toasts.last().warm);

        // Names that leave the folder, hidden or plain files never run.
        writeScript(dir.path(), QStringLiteral("aussen"), "touch '" + marker.toUtf8() + ".aussen'\n");
        for (const QString& name : {QStringLiteral("../aussen"), QStringLiteral(".versteckt"), QStringLiteral("Notiz.txt"),
                                    QStringLiteral("Fehlt"), dir.filePath(QStringLiteral("aussen"))}) {
            toasts.clear();
            ShortcutRunner::run(ShortcutButton::make(name, "bolt.fill"), folder, &context, toast);
            QCOMPARE(toasts.size(), 2);
            QCOMPARE(toasts.last().text, name + QStringLiteral(" ist fehlgeschlagen"));
        }
        // A shortcut that may run, started after them, has run to its end:
        // one of them started before it would have touched its mark by then.
        toasts.clear();
        ShortcutRunner::run(ShortcutButton::make(QStringLiteral("Büro \"leise\" 'jetzt'"), "bolt.fill"), folder, &context, toast);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, patience);
        QCOMPARE(toasts.last().text, QStringLiteral("Büro \"leise\" 'jetzt' erledigt"));
        QVERIFY(!QFile::exists(marker + QStringLiteral(".aussen")));
    }
};

QTEST_MAIN(TstToolTiles)
#include "tst_tool_tiles.moc"
