#include "app/windows.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/capture/screen_recorder.h"
#include "features/capture/screenshot_settings.h"
#include "ui/control_action.h"
#include "support/patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TstScreenshotSettings final : public QObject {
    Q_OBJECT

    static bool shows(QWidget& pane, const QString& text)
    {
        for (QLabel* l : pane.findChildren<QLabel*>())
            if (l->isVisibleTo(&pane) && l->text().contains(text))
                return true;
        return false;
    }

private Q_SLOTS:
    void rowsFooterAndEditor()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Ablage"));
        QVERIFY(QDir().mkpath(folder));
        Prefs& prefs = Prefs::shared();
        prefs.setDownloadFolder(folder);
        ScreenshotSettings pane(prefs);
        pane.resize(640, 1200);

        // Each mode with its shortcut and a working button.
        for (const QString& mode : {QStringLiteral("screen"), QStringLiteral("window"), QStringLiteral("area")})
            QVERIFY(pane.captureButton(mode) && pane.captureButton(mode)->isEnabled());
        const std::optional<Shortcut> area = HotKeys::shared().shortcut(HotKeyAction::captureArea);
        QVERIFY(area);
        QVERIFY(shows(pane, area->display()));
        QVERIFY(shows(pane, QStringLiteral("Das Bild landet im Download-Ordner (Ablage), in der Zwischenablage")));

        pane.editorButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Windows::isOpen(Windows::Kind::imageEditor), patience);
        Windows::close(Windows::Kind::imageEditor);

        const QString shots = qEnvironmentVariable("QUELLIX_CAPTURE_SHOTS");
        if (!shots.isEmpty())
            pane.grab().save(QDir(shots).filePath(QStringLiteral("screenshots_pane.png")));
    }

    // Without an X11 session (here: none at all) the pane says so before
    // anyone presses the button that could only say it afterwards.
    void scrollingCaptureSaysWhereItCannotRun()
    {
        ScreenshotSettings pane(Prefs::shared());
        QPushButton* scroll = nullptr;
        for (QPushButton* b : pane.findChildren<QPushButton*>()) {
            if (b->text() == u"Aktives Fenster scrollend aufnehmen")
                scroll = b;
        }
        QVERIFY(scroll);
        QVERIFY(!scroll->isEnabled());
        QVERIFY(shows(pane, QStringLiteral("Scrollaufnahme braucht eine X11-Sitzung.")));
    }

    void lastRecordingAndZoom()
    {
        struct Idle final : ScreenRecorder::Stream {
            void stop() override {}
        };
        struct Desk final : ScreenRecorder::Environment {
            QTemporaryDir dir;
            ScreenRecorder::StreamEvents events;
            std::function<void(std::optional<QString>)> gifDone;
            bool available() const override { return true; }
            QString unavailableReason() const override { return QString(); }
            QPoint pointer() const override { return QPoint(10, 10); }
            QList<QRect> displays() const override { return QList<QRect>{QRect(0, 0, 800, 600)}; }
            void openStream(const ScreenRecorder::StreamRequest&, ScreenRecorder::StreamEvents e,
                            ScreenRecorder::Ready ready) override
            {
                events = std::move(e);
                ready(std::make_unique<Idle>());
            }
            QString folder() const override { return dir.path(); }
            QDateTime now() const override { return QDateTime::currentDateTime(); }
            bool zoom() const override { return false; }
            bool islandOpen() const override { return false; }
            void closeIsland() override {}
            void toast(const Toast&, double) override {}
            void reveal(const QString&, std::function<void(bool)>) override {}
            void exportGIF(const QString&, std::function<void(std::optional<QString>)> done) override
            {
                gifDone = std::move(done);
            }
            int islandDelayMilliseconds() const override { return 0; }
        } desk;
        QTemporaryDir& dir = desk.dir;
        ScreenRecorder::StreamEvents& events = desk.events;
        std::function<void(std::optional<QString>)>& gifDone = desk.gifDone;
        ScreenRecorder recorder(desk);
        Prefs& prefs = Prefs::shared();
        prefs.setRecordZoomCursor(false);
        ScreenshotSettings pane(prefs, recorder);
        pane.resize(640, 1200);

        QVERIFY(shows(pane, QStringLiteral("Noch keine Bildschirmaufnahme in dieser Sitzung.")));
        QVERIFY(!pane.gifButton()->isVisibleTo(&pane));
        QVERIFY(!pane.revealRecordingButton()->isVisibleTo(&pane));

        recorder.start();
        recorder.stop();
        events.finished(MovieWriter::Outcome{true, dir.filePath(QStringLiteral("Bildschirmaufnahme 1.mov")), {}, 30, 0});
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane, QStringLiteral("Bildschirmaufnahme 1.mov")), patience);
        QVERIFY(!shows(pane, QStringLiteral("Noch keine Bildschirmaufnahme")));
        QVERIFY(pane.gifButton()->isVisibleTo(&pane) && pane.revealRecordingButton()->isVisibleTo(&pane));
        pane.gifButton()->click();
        QVERIFY(gifDone);
        QVERIFY(!pane.gifButton()->isEnabled());
        gifDone(dir.filePath(QStringLiteral("Bildschirmaufnahme 1.gif")));
        QVERIFY(pane.gifButton()->isEnabled());
        const QString shots = qEnvironmentVariable("QUELLIX_CAPTURE_SHOTS");
        if (!shots.isEmpty())
            pane.grab().save(QDir(shots).filePath(QStringLiteral("screenshots_pane_recording.png")));

        pane.zoomSwitch()->click();
        QVERIFY(prefs.recordZoomCursor());
        prefs.setRecordZoomCursor(false);
        QVERIFY(!pane.zoomSwitch()->isChecked());
        QVERIFY(ControlAction::visibleWithoutAction(&pane).isEmpty());
    }
};


QTEST_MAIN(TstScreenshotSettings)
#include "tst_screenshot_settings.moc"
