// The real program with an Evolution Data Server task list on its session
// bus: the reminders tile lists the open tasks, the overdue one first, and a
// click ticks it off in the store's own file.

#include "../island_on_screen.h"
#include "kit/tile_kind.h"
#include "support/eds_session.h"

#include <QFile>
#include <QStandardPaths>

using namespace IslandOnScreen;
using X11Tools::waitFor;

namespace {

QByteArray day(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")).toLatin1(); }

/// The task's block in the list's file, as the store keeps it.
QByteArray task(const QString& uid)
{
    QFile f(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/evolution/tasks/quellix-e2e/tasks.ics"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    const qsizetype at = all.indexOf(QByteArray("UID:" + uid.toUtf8()));
    if (at < 0)
        return {};
    const qsizetype begin = all.lastIndexOf("BEGIN:VTODO", at);
    const qsizetype end = all.indexOf("END:VTODO", at);
    return all.mid(begin, end - begin);
}

} // namespace

class TstRemindersX11 final : public QObject, private TilePages {
    Q_OBJECT
    Program program;

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = tileTestsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (const QString why = EdsSession::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        screen = QGuiApplication::primaryScreen()->geometry();
        const QDate today = QDate::currentDate();
        QVERIFY(EdsSession::addSource(QStringLiteral("quellix-e2e"), QStringLiteral("Privat"), QStringLiteral("#4e9a06"),
                                      true,
                                      "BEGIN:VTODO\r\nUID:blumen\r\nSUMMARY:Blumen giessen\r\nDUE;VALUE=DATE:"
                                          + day(today.addDays(3)) + "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n"
                                          "BEGIN:VTODO\r\nUID:steuern\r\nSUMMARY:Steuererklärung abgeben\r\n"
                                          "DUE;VALUE=DATE:" + day(today.addDays(-2))
                                          + "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n"));
        QVERIFY(startWithTiles(program, Tiles::rawValues(TileSet{TileKind::reminders})));
    }
    void cleanupTestCase() { program.stop(); }

    void clickTicksOffTheOverdueTask()
    {
        QVERIFY(task(QStringLiteral("steuern")).contains("NEEDS-ACTION"));
        QList<QRect> shown = openPage(1);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect tile = shown.at(0);
        // The store starts on the bus at the tile's first request: wait for
        // the rows (light title text in the row band) to come.
        // Light title text in the band of row 1 or 2.
        const auto titleIn = [&](int row) {
            const QImage page = grab();
            int light = 0;
            const int top = tile.top() + 26 + (row - 1) * 17;
            for (int y = top; y < top + 16; ++y)
                for (int x = tile.left() + 24; x < tile.left() + 140; ++x)
                    light += QColor(page.pixel(x, y)).lightness() > 170 ? 1 : 0;
            return light > 30;
        };
        QVERIFY2(waitFor([&] { return titleIn(1) && titleIn(2); }, 30'000), "no task rows on the tile");
        reference(settled([this] { return grab(); }).copy(tile), "reminders.png");

        // The first row is the overdue task; its circle ticks it off.
        clickAt(onScreen(QPoint(tile.left() + 14, tile.top() + 34)));
        QVERIFY2(waitFor([] { return task(QStringLiteral("steuern")).contains("STATUS:COMPLETED"); }, patience),
                 task(QStringLiteral("steuern")).constData());
        QVERIFY(task(QStringLiteral("blumen")).contains("NEEDS-ACTION"));
        // The other task moves up; no second row is left.
        QVERIFY2(waitFor([&] { return titleIn(1) && !titleIn(2); }, patience), "the ticked task still shows");
        reference(settled([this] { return grab(); }).copy(tile), "reminders_ticked.png");
        QVERIFY(program.app.state() == QProcess::Running);
    }
};

QTEST_MAIN(TstRemindersX11)
#include "tst_reminders_x11.moc"
