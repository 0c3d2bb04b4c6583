// The real program on its own X server: a file dragged from another window
// to the notch and let go on "Ablegen" is parked on the shelf (the tile
// shows it) as a copy or link, and stays where it was, even when the source
// proposes a move.

#include "../island_on_screen.h"
#include "kit/tile_kind.h"

#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <utility>

using namespace IslandOnScreen;
using X11Tools::waitFor;

class TstShelfX11 final : public QObject, private TilePages {
    Q_OBJECT
    Program program;
    /// With the shelf the only tile, the computer page follows the start page.
    static constexpr int computerPage = 2;

    /// Light pixels (a file name, an icon) inside the tile below its header.
    static int ink(const QImage& shot, const QRect& tile)
    {
        int n = 0;
        for (int y = tile.top() + 30; y < tile.bottom() - 6; ++y)
            for (int x = tile.left() + 6; x < tile.right() - 6; ++x)
                n += QColor(shot.pixel(x, y)).lightness() > 170 ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = tileTestsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(startWithTiles(program, Tiles::rawValues(TileSet{TileKind::shelf})));
    }
    void cleanupTestCase() { program.stop(); }

    void draggedFileIsParkedAndStaysInPlace_data()
    {
        QTest::addColumn<int>("restY");
        QTest::addColumn<QString>("name");
        // Where the hand holding the file rests at the notch: on the closed
        // pill itself, or just below it, in the zone around it.
        QTest::newRow("on the pill") << 10 << QStringLiteral("Angebot.pdf");
        QTest::newRow("below the pill") << 30 << QStringLiteral("Offerte.pdf");
    }

    void draggedFileIsParkedAndStaysInPlace()
    {
        QFETCH(int, restY);
        QFETCH(QString, name);
        // The window the file comes from, there before the island opens (a
        // window shown later would take the keyboard and close it).
        Backdrop source;
        source.setGeometry(screen.x() + 100, screen.y() + 400, 400, 300);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source, patience));
        // The island of the row before closes once the pointer has left it.
        pointTo(screen.x() + 300, screen.y() + 550);
        QVERIFY(waitFor([this] { return !openShown(); }, patience));
        // A click on the notch opens the island with the keyboard: it stays
        // open while the pointer goes back to the file.
        clickAt(QPoint(screen.center().x(), 2));
        QVERIFY(waitFor([this] { return openShown(); }, patience));
        QList<QRect> shown = openPage(computerPage);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect tile = shown.at(0);
        const int empty = ink(settled([this] { return grab(); }), tile);
        reference(grab().copy(tile), "shelf_empty.png");

        QTemporaryDir files;
        const QString path = files.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();

        const QPoint from(screen.x() + 300, screen.y() + 550);
        const QPoint to = onScreen(tile.center());
        pointTo(from.x(), from.y());
        // The drag starts where the X server has the pointer.
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::pointerPosition() == from; }));
        // The hand travels with the button held to the notch, which opens the
        // island's drop targets, rests there until they show (a loaded
        // machine may take its time), then goes down onto "Ablegen" and lets
        // go there. The island has just closed under the drag: what it drew
        // then must not keep the drag at the notch from opening it.
        const QPoint notch(screen.center().x(), restY);
        QTemporaryDir marks;
        const QString targetsShown = marks.filePath(QStringLiteral("targets shown"));
        const QPoint step((notch.x() - from.x()) / 20, (notch.y() - from.y()) / 20);
        const QPoint rest = from + 20 * step;
        QString script = QStringLiteral("sleep 0.4; ");
        for (int i = 0; i < 20; ++i)
            script += QStringLiteral("xdotool mousemove_relative -- %1 %2; sleep 0.03; ").arg(step.x()).arg(step.y());
        script += hoverUntilFile(targetsShown);
        // On "Ablegen" the hand lets go once the target shows it has the
        // files.
        const QPoint down((to.x() - rest.x()) / 10, (to.y() - rest.y()) / 10);
        const QPoint over = rest + 10 * down;
        const QString targetLit = marks.filePath(QStringLiteral("target lit"));
        for (int i = 0; i < 10; ++i)
            script += QStringLiteral("xdotool mousemove_relative -- %1 %2; sleep 0.03; ").arg(down.x()).arg(down.y());
        script += hoverUntilFile(targetLit) + QStringLiteral("xdotool mouseup 1");
        Qt::DropAction result = Qt::IgnoreAction;
        bool finished = false;
        QImage during;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            const QImage before = std::exchange(during, grab());
            // Open and still (two pictures in a row agree) while the hand
            // still rests at the notch: once it gives up it goes on and
            // the targets would show too late.
            if (during == before && dropTargetsShown(during) && (QCursor::pos() - rest).manhattanLength() <= 1)
                QFile(targetsShown).open(QIODevice::WriteOnly);
            if (during == before && dropTargetLit(during) && (QCursor::pos() - over).manhattanLength() <= 1)
                QFile(targetLit).open(QIODevice::WriteOnly);
        });
        QTimer::singleShot(100, this, [&] {
            QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
            auto* drag = new QDrag(&source);
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(path)});
            drag->setMimeData(data);
            probe.start(200);
            // A file manager proposes a move; the shelf must not take it.
            result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
            finished = true;
        });
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
        probe.stop();
        keep(during, "shelf_drop_targets.png");
        QVERIFY2(QFile::exists(targetsShown), "the drop targets did not show while the hand rested at the notch");
        QVERIFY2(QFile::exists(targetLit), "\"Ablegen\" did not light up under the files");
        QVERIFY2(result == Qt::CopyAction || result == Qt::LinkAction, qPrintable(QString::number(int(result))));
        QVERIFY(QFile::exists(path));
        pointTo(to.x(), to.y() - 40);
        QVERIFY2(waitFor([&] { return ink(grab(), tile) > empty + 40; }, patience), "the file does not show on the tile");
        reference(settled([this] { return grab(); }).copy(tile), "shelf_file.png");
    }
};

QTEST_MAIN(TstShelfX11)
#include "tst_shelf_x11.moc"
