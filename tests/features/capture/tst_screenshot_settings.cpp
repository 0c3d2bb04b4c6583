#include "app/windows.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/capture/screenshot_settings.h"

#include <QApplication>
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
        pane.resize(640, 900);

        // Each mode with its shortcut and a working button.
        for (const QString& mode : {QStringLiteral("screen"), QStringLiteral("window"), QStringLiteral("area")})
            QVERIFY(pane.captureButton(mode) && pane.captureButton(mode)->isEnabled());
        const std::optional<Shortcut> area = HotKeys::shared().shortcut(HotKeyAction::captureArea);
        QVERIFY(area);
        QVERIFY(shows(pane, area->display()));
        QVERIFY(shows(pane, QStringLiteral("Das Bild landet im Download-Ordner (Ablage), in der Zwischenablage")));

        pane.editorButton()->click();
        QTRY_VERIFY(Windows::isOpen(Windows::Kind::imageEditor));
        Windows::close(Windows::Kind::imageEditor);

        const QString shots = qEnvironmentVariable("QUELLIX_CAPTURE_SHOTS");
        if (!shots.isEmpty())
            pane.grab().save(QDir(shots).filePath(QStringLiteral("screenshots_pane.png")));
    }
};

QTEST_MAIN(TstScreenshotSettings)
#include "tst_screenshot_settings.moc"
