// The real program on its own X server with Today on: a line typed into the
// quick note becomes a task with "Als Aufgabe", shows on the to-do tile of
// the start page, and a click on it ticks it off in today.json; a minute
// button starts the timer tile's countdown. Reference pictures of the tiles.

#include "../island_on_screen.h"
#include "kit/tile_kind.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace IslandOnScreen;
using X11Tools::waitFor;

class TstTodayTilesX11 final : public QObject, private TilePages {
    Q_OBJECT
    Program program;
    /// Start page (to-do), then the tools page (quick note, timer).
    static constexpr int startPage = 1;
    static constexpr int toolsPage = 2;

    std::optional<QJsonObject> task(const QString& title) const
    {
        QFile f(program.appData(QStringLiteral("today.json")));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        for (const QJsonValue& t : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("tasks")).toArray())
            if (t[QStringLiteral("title")].toString() == title)
                return t.toObject();
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = tileTestsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        screen = QGuiApplication::primaryScreen()->geometry();
        program.modules << QStringLiteral("today");
        QVERIFY(startWithTiles(program,
                               Tiles::rawValues(TileSet{TileKind::quickNote, TileKind::todo, TileKind::timer})));
    }
    void cleanupTestCase() { program.stop(); }

    void quickNoteTaskIsTickedOffOnTheToDoTile()
    {
        QList<QRect> shown = openPage(toolsPage);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        // The timer comes first in the tile order.
        const QRect note = shown.at(1);
        reference(settled([this] { return grab(); }).copy(note), "quick_note_empty.png");
        reference(grab().copy(shown.at(0)), "timer.png");
        // The field under the header.
        clickAt(onScreen(QPoint(note.left() + 60, note.top() + 38)));
        QVERIFY2(waitFor(X11Tools::programHasKeyboard), "the island did not take the keyboard");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Milch kaufen")});
        reference(settled([this] { return grab(); }).copy(note), "quick_note.png");
        // "Als Aufgabe", the second button at the card's foot.
        clickAt(onScreen(QPoint(note.left() + 130, note.bottom() - 22)));
        QVERIFY2(waitFor([this] { return task(QStringLiteral("Milch kaufen")).has_value(); }, patience), "no task saved");
        QVERIFY(!task(QStringLiteral("Milch kaufen"))->contains(QStringLiteral("done")));

        shown = openPage(startPage);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect todo = shown.at(0);
        reference(settled([this] { return grab(); }).copy(todo), "todo.png");
        // The first row under the header is the new task; its circle ticks it off.
        clickAt(onScreen(QPoint(todo.left() + 14, todo.top() + 34)));
        QVERIFY2(waitFor([this] { return task(QStringLiteral("Milch kaufen")).value_or(QJsonObject()).contains(
                                                 QStringLiteral("done")); }, patience),
                 "the task is not ticked off");
        reference(settled([this] { return grab(); }).copy(todo), "todo_done.png");
    }

    void minuteButtonStartsTheTimer()
    {
        QList<QRect> shown = openPage(toolsPage);
        QVERIFY2(shown.size() == 2, qPrintable(describe(shown)));
        const QRect timer = shown.at(0);
        const QImage before = settled([this] { return grab(); }).copy(timer);
        // "1′", the first of the minute buttons under the header.
        clickAt(onScreen(QPoint(timer.left() + 28, timer.top() + 43)));
        QVERIFY2(waitFor([&] { return grab().copy(timer) != before; }, patience), "the timer tile did not change");
        // A running countdown changes the tile each second.
        const QImage running = settled([this] { return grab(); }).copy(timer);
        reference(running, "timer_running.png");
        QVERIFY2(waitFor([&] { return grab().copy(timer) != running; }, patience), "the countdown stands still");

        // Closed, with the pointer resting just below the pill, the countdown
        // rides in the wings: the timer's symbol left, the time left right.
        // The click gave the island the keyboard: Escape closes it.
        pointTo(screen.center().x(), 800);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(waitFor([this] { return !openShown(); }, patience));
        pointTo(screen.center().x(), 15);
        const QRect left(200, 2, 86, 20), right(458, 2, 86, 20);
        QVERIFY2(waitFor([&] { const QImage g = grab(); return X11Tools::wingShows(g.copy(left)) && X11Tools::wingShows(g.copy(right)); }, patience),
                 "no countdown in the closed wings");
        const QImage wing = grab().copy(right);
        QVERIFY2(waitFor([&] { return grab().copy(right) != wing; }, patience), "the wing's countdown stands still");
        QVERIFY(program.app.state() == QProcess::Running);
    }
};

QTEST_MAIN(TstTodayTilesX11)
#include "tst_today_tiles_x11.moc"
