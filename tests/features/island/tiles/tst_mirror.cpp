// The camera mirror: the camera's states over a stand-in camera, the tile's
// faces (the picture drawn mirrored, the off button, the messages), and the
// Video4Linux source: YUYV buffers turned into pictures, the rate kept, and
// pictures read from a stand-in ffmpeg.
#include "core/prefs.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/mirror_tile.h"
#include "platform/fake/camera_source_fake.h"
#include "platform/v4l2/camera_source_v4l2.h"
#include "support/patience.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using State = MirrorCamera::State;
using Opened = CameraSource::Opened;

/// Red on the camera's left, blue on its right.
QImage leftRed(QSize size = {320, 240})
{
    QImage picture(size, QImage::Format_RGB888);
    QPainter p(&picture);
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return picture;
}

struct Rig {
    FakeCameraSource* source = new FakeCameraSource;
    bool inUse = false;
    MirrorCamera camera{std::unique_ptr<CameraSource>(source), Prefs::shared(), [this] { return inUse; }};
};

} // namespace

class TstMirror final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statesFollowTheCamera()
    {
        Rig rig;
        QCOMPARE(rig.camera.state(), State::off);
        rig.camera.start();
        QCOMPARE(rig.camera.state(), State::on);
        // Still needed while the island or the window is open.
        rig.inUse = true;
        rig.camera.stopIfUnused();
        QCOMPARE(rig.camera.state(), State::on);
        rig.inUse = false;
        rig.camera.stopIfUnused();
        QCOMPARE(rig.camera.state(), State::off);
        QVERIFY(!rig.source->running());

        // A refusal stays until a new start finds access.
        rig.source->answer = Opened::denied;
        rig.camera.start();
        QCOMPARE(rig.camera.state(), State::denied);
        rig.camera.stop();
        QCOMPARE(rig.camera.state(), State::denied);
        rig.source->answer = Opened::missing;
        rig.camera.start();
        QCOMPARE(rig.camera.state(), State::missing);
        QCOMPARE(rig.camera.message(), QStringLiteral("Keine Kamera gefunden."));
        rig.source->answer = Opened::running;
        rig.camera.start();
        QCOMPARE(rig.camera.state(), State::on);
        QCOMPARE(rig.source->starts, 4);

        // A camera that goes away leaves the mirror dark, not "on".
        rig.source->end();
        QCOMPARE(rig.camera.state(), State::missing);
    }

    void picturesOnlyWhileOn()
    {
        Rig rig;
        QSignalSpy pictures(&rig.camera, &MirrorCamera::pictureChanged);
        rig.camera.start();
        rig.source->send(leftRed());
        QCOMPARE(pictures.size(), 1);
        rig.camera.stop();
        rig.source->send(leftRed()); // a late one from the stopped source
        QCOMPARE(pictures.size(), 1);
    }

    void tileDrawsTheMirrorImage()
    {
        Rig rig;
        MirrorTile tile(rig.camera);
        tile.show();
        rig.camera.start();
        rig.source->send(leftRed());
        const QImage shot = tile.grab().toImage();
        const int mid = shot.height() / 2;
        // The camera's left half (red) is on the right, as in a looking glass.
        QCOMPARE(QColor(shot.pixel(shot.width() / 4, mid)), QColor(Qt::blue));
        QCOMPARE(QColor(shot.pixel(shot.width() * 3 / 4, mid)), QColor(Qt::red));

        auto* off = tile.findChild<IslandIconButton*>(QStringLiteral("mirrorOff"));
        QVERIFY(off && off->isVisible());
        QCOMPARE(off->label(), QStringLiteral("Spiegel ausschalten"));
        QTest::mouseClick(off, Qt::LeftButton);
        QCOMPARE(rig.camera.state(), State::off);
        QVERIFY(!rig.source->running());
        auto* on = tile.findChild<IslandPillButton*>(QStringLiteral("mirrorOn"));
        QVERIFY(on && on->isVisible());
        QTest::mouseClick(on, Qt::LeftButton);
        QCOMPARE(rig.camera.state(), State::on);
    }

    void tileSaysWhy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("off") << -1 << QStringLiteral("Die Kamera läuft nur, solange der Spiegel an ist.")
                             << QStringLiteral("Einschalten");
        QTest::newRow("denied") << int(Opened::denied)
                                << QStringLiteral("Quellix darf die Kamera nicht nutzen. Gib deinem Benutzer Zugriff "
                                                  "(Gruppe «video»).")
                                << QStringLiteral("Erneut versuchen");
        QTest::newRow("missing") << int(Opened::missing) << QStringLiteral("Keine Kamera gefunden.")
                                 << QStringLiteral("Einschalten");
    }
    void tileSaysWhy()
    {
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, button);
        Rig rig;
        MirrorTile tile(rig.camera);
        tile.show();
        if (answer >= 0) {
            rig.source->answer = Opened(answer);
            rig.camera.start();
        }
        auto* label = tile.findChild<QLabel*>(QStringLiteral("mirrorMessage"));
        QVERIFY(label && label->isVisible());
        // All of it fits the card's three lines.
        QString shown = label->text();
        shown.replace(u'\n', u' ');
        QCOMPARE(shown, message);
        auto* pill = tile.findChild<IslandPillButton*>(QStringLiteral("mirrorOn"));
        QCOMPARE(pill->title(), button);
        // Pressing it looks again.
        const int before = rig.source->starts;
        QTest::mouseClick(pill, Qt::LeftButton);
        QCOMPARE(rig.source->starts, before + 1);
    }

    void cameraWindowStartsTheCamera()
    {
        Rig rig;
        CameraPreviewView view(rig.camera);
        view.resize(360, 270);
        view.show();
        QCOMPARE(rig.camera.state(), State::on);
    }

    void v4l2SourceReadsTheToolsPictures()
    {
        QTemporaryDir dir;
        // Not a video device: the search passes it by, a named device is used.
        const QString device = dir.filePath(QStringLiteral("video0"));
        QFile(device).open(QIODevice::WriteOnly);
        const QString frame = dir.filePath(QStringLiteral("frame.rgb"));
        {
            QFile f(frame);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QImage picture = leftRed().convertToFormat(QImage::Format_RGB888);
            for (int y = 0; y < picture.height(); ++y)
                f.write(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 3);
        }
        const QString tool = dir.filePath(QStringLiteral("ffmpeg"));
        {
            QFile f(tool);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho $$ > '" + dir.filePath(QStringLiteral("pid")).toUtf8() + "'\necho \"$@\" > '"
                    + dir.filePath(QStringLiteral("args")).toUtf8() + "'\nwhile :; do cat '" + frame.toUtf8()
                    + "' || exit 1; sleep 0.1; done\n");
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        V4l2CameraSource source(dir.path(), tool);
        QVERIFY(V4l2CameraSource::cameras(dir.path()).isEmpty());
        QCOMPARE(source.start(QString()), Opened::missing);
        QCOMPARE(source.missingReason(), QStringLiteral("Keine Kamera gefunden."));
        // Only a path on this computer, never an address for the tool.
        QCOMPARE(source.start(QStringLiteral("http://example.invalid/cam")), Opened::missing);

        QSignalSpy frames(&source, &CameraSource::frame);
        QCOMPARE(source.start(device), Opened::running);
        QVERIFY(frames.wait(5000));
        const QImage got = frames.last().first().value<QImage>();
        QCOMPARE(got.size(), QSize(V4l2CameraSource::frameWidth, V4l2CameraSource::frameHeight));
        QCOMPARE(QColor(got.pixel(10, 10)), QColor(Qt::red));
        QCOMPARE(QColor(got.pixel(got.width() - 10, 10)), QColor(Qt::blue));
        QFile args(dir.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QVERIFY2(args.readAll().contains(QByteArray(QByteArray("-f v4l2 -i ") + device.toUtf8())), "device handed to the tool");

        QSignalSpy ended(&source, &CameraSource::ended);
        source.stop();
        QVERIFY(!source.running());
        frames.clear();
        // The tool is gone, and reaped: what it wrote and its end have been
        // seen by now.
        QFile pid(dir.filePath(QStringLiteral("pid")));
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll().trimmed());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc), patience);
        QCoreApplication::processEvents();
        QVERIFY(frames.isEmpty());
        QVERIFY(ended.isEmpty());
    }

    void yuyvPictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QSize>("shown");
        QTest::addRow("640 x 480 halved") << QSize(640, 480) << 0 << QSize(320, 240);
        QTest::addRow("rows with padding") << QSize(640, 480) << 64 << QSize(320, 240);
        QTest::addRow("320 x 240 kept") << QSize(320, 240) << 0 << QSize(320, 240);
        QTest::addRow("1280 x 720 by three") << QSize(1280, 720) << 0 << QSize(426, 240);
        QTest::addRow("odd width") << QSize(641, 480) << 0 << QSize(0, 0);
    }

    void yuyvPictures()
    {
        QFETCH(QSize, size);
        QFETCH(int, padding);
        QFETCH(QSize, shown);
        // Columns of white, red, green, blue, black (BT.601 studio range);
        // every second row of the lower half dark, which the mean turns grey.
        struct Yuv {
            int y, u, v;
        };
        const Yuv bars[] = {{235, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {16, 128, 128}};
        const int stride = (size.width() + size.width() % 2) * 2 + padding;
        QByteArray data(qsizetype(stride) * size.height(), '\x7f');
        for (int y = 0; y < size.height(); ++y) {
            uchar* row = reinterpret_cast<uchar*>(data.data()) + qsizetype(y) * stride;
            for (int x = 0; x + 1 < size.width(); x += 2) {
                Yuv c = bars[std::min(4, x * 5 / size.width())];
                if (y >= size.height() / 2 && y % 2 && c.y == 235)
                    c.y = 16;
                row[2 * x] = uchar(c.y);
                row[2 * x + 1] = uchar(c.u);
                row[2 * x + 2] = uchar(c.y);
                row[2 * x + 3] = uchar(c.v);
            }
        }
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        const QImage got = V4l2CameraSource::fromYuyv(bytes, data.size(), size.width(), size.height(), stride);
        QCOMPARE(got.size(), shown);
        if (shown.isEmpty())
            return;
        // Data shorter than its rows say is refused.
        QVERIFY(V4l2CameraSource::fromYuyv(bytes, data.size() - 1, size.width(), size.height(), stride).isNull());

        const auto near = [](QRgb pixel, QColor want) {
            const QColor c(pixel);
            return std::abs(c.red() - want.red()) <= 3 && std::abs(c.green() - want.green()) <= 3
                   && std::abs(c.blue() - want.blue()) <= 3;
        };
        const QColor want[] = {Qt::white, Qt::red, Qt::green, Qt::blue, Qt::black};
        const int w = got.width();
        for (int bar = 0; bar < 5; ++bar) {
            const QRgb at = got.pixel(w * bar / 5 + w / 10, got.height() / 4);
            QVERIFY2(near(at, want[bar]), qPrintable(QStringLiteral("bar %1: %2").arg(bar).arg(QColor(at).name())));
        }
        const QColor lower(got.pixel(w / 10, got.height() * 3 / 4));
        if (shown == size)
            QVERIFY(lower == QColor(Qt::white) || lower == QColor(Qt::black));
        else
            QVERIFY2(std::abs(lower.red() - 128) <= 3, qPrintable(lower.name()));
    }

    void rateGate_data()
    {
        QTest::addColumn<int>("cameraRate");
        QTest::addColumn<int>("shown");
        QTest::addRow("30 halved") << 30 << V4l2CameraSource::frameRate;
        QTest::addRow("60 quartered") << 60 << V4l2CameraSource::frameRate;
        QTest::addRow("15 kept") << 15 << 15;
        QTest::addRow("10 kept") << 10 << 10;
    }

    void rateGate()
    {
        QFETCH(int, cameraRate);
        QFETCH(int, shown);
        V4l2CameraSource::RateGate gate;
        int passed = 0;
        // Two seconds of pictures, each a little late or early.
        for (int i = 0; i < 2 * cameraRate; ++i)
            passed += gate.due(1000 + qint64(i) * 1000 / cameraRate + (i % 3 ? 2 : -2)) ? 1 : 0;
        QVERIFY2(std::abs(passed - 2 * shown) <= 1, qPrintable(QString::number(passed)));
    }

    void v4l2SourceWithoutTheTool()
    {
        QTemporaryDir dir;
        V4l2CameraSource source(dir.path(), QString());
        QCOMPARE(source.start(QString()), Opened::missing);
        QCOMPARE(source.missingReason(), QStringLiteral("Keine Kamera gefunden."));
        // A device the driver path cannot read goes to the tool.
        const QString device = dir.filePath(QStringLiteral("video0"));
        QFile(device).open(QIODevice::WriteOnly);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8());
        const Opened opened = source.start(device);
        qputenv("PATH", path);
        QCOMPARE(opened, Opened::missing);
        QCOMPARE(source.missingReason(), QStringLiteral("Für das Kamerabild fehlt ffmpeg (Paket ffmpeg)."));
    }
};

QTEST_MAIN(TstMirror)
#include "tst_mirror.moc"
