// The real program on its own X server with a stand-in ffmpeg that sends a
// picture red on the camera's left: "Einschalten" on the mirror tile shows
// it mirrored, the off button and closing the island stop the camera tool.

#include "../island_on_screen.h"
#include "kit/tile_kind.h"

#include <QFile>
#include <QPainter>
#include <QStandardPaths>

using namespace IslandOnScreen;
using X11Tools::waitFor;

namespace {

bool reddish(QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; }
bool bluish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80; }
/// Text in the island's warm colour, where the "off" line is grey.
bool warm(QRgb p) { return qRed(p) > 150 && qRed(p) - qGreen(p) > 60; }

} // namespace

class TstMirrorX11 final : public QObject, private TilePages {
    Q_OBJECT
    Program program;
    QString pidFile;
    /// With the mirror the only tile, the tools page follows the start page.
    static constexpr int toolsPage = 2;

    /// The tool's process while it runs.
    bool toolRunning() const
    {
        QFile f(pidFile);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray pid = f.readAll().trimmed();
        return !pid.isEmpty() && QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid));
    }
    bool mirrored(const QRect& tile) const
    {
        const QImage shot = grab();
        const int y = tile.center().y();
        return bluish(shot.pixel(tile.left() + tile.width() / 4, y))
            && reddish(shot.pixel(tile.left() + tile.width() * 3 / 4, y));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = tileTestsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        screen = QGuiApplication::primaryScreen()->geometry();

        // The camera as the tool would deliver it: 320 x 240 RGB, left red.
        const QString frame = program.data.filePath(QStringLiteral("frame.rgb"));
        {
            QImage picture(320, 240, QImage::Format_RGB888);
            QPainter p(&picture);
            p.fillRect(0, 0, 160, 240, Qt::red);
            p.fillRect(160, 0, 160, 240, Qt::blue);
            p.end();
            QFile f(frame);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int y = 0; y < 240; ++y)
                f.write(reinterpret_cast<const char*>(picture.constScanLine(y)), 320 * 3);
        }
        const QString bin = program.data.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        pidFile = program.data.filePath(QStringLiteral("ffmpeg.pid"));
        {
            QFile tool(bin + QStringLiteral("/ffmpeg"));
            QVERIFY(tool.open(QIODevice::WriteOnly));
            tool.write("#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nwhile :; do cat '" + frame.toUtf8()
                       + "' || exit 1; sleep 0.1; done\n");
            tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        program.env.insert(QStringLiteral("PATH"), bin + u':' + program.env.value(QStringLiteral("PATH")));
        const QString device = program.data.filePath(QStringLiteral("video-test"));
        QFile(device).open(QIODevice::WriteOnly);
        QVERIFY(startWithTiles(program, Tiles::rawValues(TileSet{TileKind::mirror}),
                               {{QStringLiteral("island.cameraDevice"), device}}));
    }
    void cleanupTestCase() { program.stop(); }

    void switchedOnShowsTheMirrorImage()
    {
        QList<QRect> shown = openPage(toolsPage);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect card = shown.at(0);
        // The card's grey, inside the tile's 192 points.
        QVERIFY2(card.width() > 160 && card.width() <= 192, qPrintable(describe(shown)));
        reference(grab().copy(card), "mirror_off.png");
        QVERIFY(!toolRunning());
        // "Einschalten" at the card's foot.
        clickAt(onScreen(QPoint(card.left() + 40, card.bottom() - 24)));
        QVERIFY2(waitFor([&] { return mirrored(card); }, patience), "the camera's left shows on the right");
        QVERIFY(toolRunning());
        reference(grab().copy(card), "mirror_on.png");

        // The round button in the top right corner switches it off.
        clickAt(onScreen(QPoint(card.right() - 8 - 12, card.top() + 8 + 12)));
        QVERIFY(waitFor([this] { return !toolRunning(); }, patience));
        QVERIFY(waitFor([&] { return cards(grab()).size() == 1 && !mirrored(card); }, patience));
    }

    void closingTheIslandStopsTheCamera()
    {
        QList<QRect> shown = openPage(toolsPage);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect card = shown.at(0);
        clickAt(onScreen(QPoint(card.left() + 40, card.bottom() - 24)));
        QVERIFY(waitFor([&] { return mirrored(card); }, patience));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        pointTo(screen.center().x(), screen.bottom() - 10);
        QVERIFY(waitFor([this] { return !openShown(); }, patience));
        QVERIFY2(waitFor([this] { return !toolRunning(); }, patience), "the camera tool ends with the island");
    }

    void withoutACameraSaysSo()
    {
        // The chosen camera is not attached: "Einschalten" says so in the
        // warm colour, and pressing it again looks again.
        program.stop();
        {
            Defaults suite(programSuite());
            suite.set(QStringLiteral("island.cameraDevice"), QStringLiteral("/nonexistent/video9"));
            suite.sync();
        }
        QVERIFY(program.start());
        QList<QRect> shown = openPage(toolsPage);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect card = shown.at(0);
        const auto warmText = [&] {
            const QImage shot = grab();
            int n = 0;
            for (int y = card.top() + 28; y < card.top() + 80; ++y)
                for (int x = card.left() + 8; x < card.right() - 8; ++x)
                    n += warm(shot.pixel(x, y)) ? 1 : 0;
            return n;
        };
        QCOMPARE(warmText(), 0);
        clickAt(onScreen(QPoint(card.left() + 40, card.bottom() - 24)));
        const bool said = waitFor([&] { return warmText() > 20; });
        reference(settled([this] { return grab(); }).copy(card), "mirror_missing.png");
        QVERIFY2(said, "no warm notice on the tile");
        QVERIFY(!toolRunning());
    }
};

QTEST_MAIN(TstMirrorX11)
#include "tst_mirror_x11.moc"
