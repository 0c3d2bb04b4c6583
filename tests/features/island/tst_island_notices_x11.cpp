// The real program on its own X server, read as a new user reads it: a
// notice on the closed island is there whole, the island's symbols tell their
// names though the island is never the active window, and the shelf at the
// pointer shows its files readably and offers what to do with them ("Öffnen"
// without a program for the file says so).

#include "features/island/island_on_screen.h"
#include "support/patience.h"

#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QTimer>

using namespace IslandOnScreen;

namespace {

constexpr int settle = 10000;

/// A text pixel on the island's black: clearly lighter than it.
bool lit(QRgb pixel)
{
    return QColor(pixel).lightness() > 120;
}

/// How far down the closed island reaches below the screen's top at its
/// middle column: the rows of black (or of text on it) from the top.
int islandDepth(const QImage& image, int x)
{
    int y = 0;
    while (y < image.height() && !isBackdrop(image.pixel(x, y)))
        ++y;
    return y;
}

/// The rows that hold text between two columns: lit pixels on the black.
QList<int> textRows(const QImage& image, const QRect& area)
{
    QList<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (lit(image.pixel(x, y))) {
                rows << y;
                break;
            }
    return rows;
}

QString quellix() { return QStringLiteral(QUELLIX_BIN_DIR "/quellix"); }

bool action(const char* name)
{
    QProcess cli;
    cli.start(quellix(), {QStringLiteral("--action"), QString::fromLatin1(name)});
    return cli.waitForFinished(5000) && cli.exitCode() == 0;
}

} // namespace

class TstIslandNoticesX11 final : public QObject {
    Q_OBJECT

    Program program;
    QRect screen;

    QImage top(int height = 160) const
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, screen.center().x() - 372, 0, 744, height)
            .toImage();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = tileTestsMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        screen = QGuiApplication::primaryScreen()->geometry();
        // The window tools are off: the switcher's shortcut tells where to
        // switch them on.
        program.modules = {QStringLiteral("island"), QStringLiteral("today")};
        QVERIFY(program.start());
    }

    void cleanupTestCase() { program.stop(); }

    void longNoticeIsReadWholeOnTheClosedIsland()
    {
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 280);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        pointTo(screen.center().x(), screen.bottom() - 40);
        const int restDepth = islandDepth(settled([this] { return top(); }), 372);

        QVERIFY(action("windowSwitcher"));
        // The island grows down under the notch and holds the text there.
        QImage shown;
        const bool grew = QTest::qWaitFor(
            [&] {
                shown = settled([this] { return top(); });
                return islandDepth(shown, 372) > restDepth + 16;
            },
            settle);
        keep(shown, "notice_closed.png");
        QVERIFY2(grew, qPrintable(QStringLiteral("the closed island is %1 px deep, %2 at rest")
                                      .arg(islandDepth(shown, 372))
                                      .arg(restDepth)));
        const int depth = islandDepth(shown, 372);
        // Text under the notch, from its left end to its right end: a line's
        // worth of rows at least, and nothing cut at the bottom.
        // The notch's band is 24 high on a screen without a notch.
        const int band = 24;
        int left = 372, right = 372;
        while (left > 0 && !isBackdrop(shown.pixel(left - 1, band + 4)))
            --left;
        while (right < shown.width() - 1 && !isBackdrop(shown.pixel(right + 1, band + 4)))
            ++right;
        const QList<int> rows = textRows(shown, QRect(QPoint(left + 8, band), QPoint(right - 8, depth - 1)));
        QVERIFY2(rows.size() >= 7, qPrintable(QStringLiteral("%1 rows of text under the notch").arg(rows.size())));
        QVERIFY(rows.last() < depth - 2);
        // As wide as the open island at most.
        QVERIFY2(right - left + 1 <= 648 + 2 * 12, qPrintable(QStringLiteral("%1 px wide").arg(right - left + 1)));
        // Once its time is up the island is back at rest.
        QTRY_COMPARE_WITH_TIMEOUT(islandDepth(top(), 372), restDepth, patience);
    }

    void symbolsTellTheirNamesOnHover()
    {
        // Opened by the pointer, the island is never the active window: its
        // page tabs still show their names.
        Backdrop backdrop;
        QVERIFY(openOver(backdrop, screen, [this] { return QColor(top(260).pixel(660, 150)).lightness() < 100; }));
        const QImage open = settled([this] { return top(260); });
        const QList<int> tabs = TilePages::tabCentres(open);
        QVERIFY(!tabs.isEmpty());
        const QStringList before = X11Tools::programWindows();
        pointTo(screen.center().x() - 372 + tabs.first(), 16);
        const bool tip = !X11Tools::newProgramWindow(before, 5000).isEmpty();
        keep(QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 372, 0, 744, 120).toImage(),
             "tab_tooltip.png");
        QVERIFY2(tip, "no help text appeared over the tab");
        pointTo(screen.center().x(), screen.bottom() - 40);
        QTRY_VERIFY_WITH_TIMEOUT(QColor(top(260).pixel(660, 150)).lightness() >= 100, settle);
    }

    void shelfAtThePointerIsReadable()
    {
        QTemporaryDir dir;
        QList<QUrl> files;
        // The first file, whose "Öffnen" is tried, is of a type no desktop
        // program claims (a PDF would find ImageMagick's viewer through the
        // image/pdf alias, a text file any editor).
        for (const char* name : {"messwerte.bin", "Ferien am See.jpg", "notizen.txt"}) {
            QFile f(dir.filePath(QString::fromUtf8(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("\x00\x01\x02", 3));
            files << QUrl::fromLocalFile(f.fileName());
        }
        // A light window under the palette, which opens at the pointer (one
        // as large as the screen would be taken for full screen, above all).
        Backdrop backdrop;
        backdrop.setGeometry(0, 100, 1200, 800);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        // And one above it, where the island's notices are seen.
        Backdrop sky;
        sky.setGeometry(screen.x(), screen.y(), screen.width(), 100);
        sky.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sky, patience));
        pointTo(300, 300);
        QVERIFY(action("shelfPalette"));
        QVERIFY(QTest::qWaitFor([&] { return !X11Tools::windowNamed(QStringLiteral("Ablage")).isEmpty(); }, settle));
        // It hangs from just above and left of the pointer: its dark box
        // is found from a point inside it.
        QImage desk;
        const auto dark = [&](int x, int y) { return QColor(desk.pixel(x, y)).lightness() < 60; };
        const bool appeared = QTest::qWaitFor(
            [&] {
                desk = settled([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); });
                return dark(320, 340);
            },
            settle);
        keep(desk, "shelf_palette_opened.png");
        QVERIFY(appeared);
        int left = 320, topEdge = 340;
        while (left > 0 && dark(left - 1, 340))
            --left;
        // Up through the gap between the first two columns, where no text is.
        while (topEdge > 0 && dark(left + 92, topEdge - 1))
            --topEdge;
        const QRect at(left, topEdge, 280, 220);

        // Files dragged from another window onto it.
        Backdrop source;
        source.setGeometry(700, 500, 300, 200);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source, patience));
        pointTo(850, 600);
        // The drag starts where the X server has the pointer.
        QVERIFY(X11Tools::waitFor([] { return X11Tools::pointerPosition() == QPoint(850, 600); }));
        const QPoint drop = at.center() + QPoint(0, 40);
        QString script = QStringLiteral("sleep 0.4; ");
        for (int i = 0; i < 20; ++i)
            script += QStringLiteral("xdotool mousemove_relative -- %1 %2; sleep 0.03; ")
                          .arg((drop.x() - 850) / 20)
                          .arg((drop.y() - 600) / 20);
        script += QStringLiteral("sleep 0.5; xdotool mousemove_relative -- 2 0; sleep 0.3; xdotool mouseup 1");
        bool finished = false;
        QTimer::singleShot(100, this, [&] {
            QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
            auto* drag = new QDrag(&source);
            auto* data = new QMimeData;
            data->setUrls(files);
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
            finished = true;
        });
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
        source.hide();
        pointTo(at.right() + 60, at.bottom() + 60);
        keep(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "shelf_palette_screen.png");

        const auto grab = [&] { return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage(); };
        // Three icons in a row, their names under them.
        const QImage shown = settled(grab);
        keep(shown, "shelf_palette.png");
        // The header's "Ablage" is light on the dark palette …
        QVERIFY(textRows(shown, QRect(12, 10, 60, 20)).size() >= 6);
        // … and the files lie on that dark surface, not on a light box.
        int light = 0;
        for (int y = 50; y < 200; ++y)
            for (int x = 14; x < 266; ++x)
                light += QColor(shown.pixel(x, y)).lightness() > 200;
        QVERIFY2(light < 252 * 150 / 10, qPrintable(QStringLiteral("%1 light pixels among the files").arg(light)));

        // A right click on the first file offers what to do with it.
        const int restDepth = islandDepth(settled([this] { return top(); }), 372);
        QVERIFY2(!X11Tools::keyboardGrabbed(), "the keyboard is held before the menu");
        const QStringList before = X11Tools::programWindows();
        X11Tools::clickAt(at.topLeft() + QPoint(50, 60), 3, 200);
        const bool menu = !X11Tools::newProgramWindow(before).isEmpty();
        keep(QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width() + 220, at.height() + 120).toImage(),
             "shelf_palette_menu.png");
        QVERIFY2(menu, "no menu on the file");
        // "Öffnen", where no program opens the file (nothing here launches
        // one): the island says so. The keys go once the menu has the keyboard.
        QVERIFY2(X11Tools::keyboardTaken(), "the menu never took the keyboard");
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QImage notice;
        const bool told = QTest::qWaitFor(
            [&] {
                notice = settled([this] { return top(); });
                return islandDepth(notice, 372) > restDepth + 16;
            },
            settle);
        keep(notice, "shelf_open_without_program.png");
        QVERIFY2(told, "no notice on the island");
        const QString read = X11Tools::readScreen(QRect(screen.center().x() - 372, 0, 744, islandDepth(notice, 372) + 4));
        QVERIFY2(read.contains(QStringLiteral("Kein Programm gefunden")), qPrintable(read));
        QVERIFY(action("shelfPalette"));
    }
};

QTEST_MAIN(TstIslandNoticesX11)
#include "tst_island_notices_x11.moc"
