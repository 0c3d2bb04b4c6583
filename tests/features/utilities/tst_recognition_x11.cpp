// The real program on its own X server with a window manager and a tray
// host, driven from outside: in the text recognition pane "Bilddatei…"
// opens the file dialog, the fixture's path typed there is read, and "Text
// kopieren" puts the German text on the clipboard (xclip reads it).

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "features/utilities/ocr_settings.h"
#include "features/utilities/text_recognition.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using X11Tools::clickAt;
using X11Tools::run;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowsNamed;
using X11Tools::xdotool;

const QString fixture = QStringLiteral(QUELLIX_TEST_DATA "/utilities/german_text.png");

} // namespace

class TstRecognitionX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;

    struct Spots {
        QPoint file;
        QPoint copy;
        QString text;
    };

    /// Where "Bilddatei…" lies in the settings window, and "Text kopieren"
    /// once the fixture's text is shown, from the window's own layout at its
    /// first size over the same reading.
    static Spots paneSpots()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::ocr, {Module::ocr});
        auto* pane = layout.pane<OCRSettings>();
        if (!pane)
            return {};
        Spots spots;
        spots.file = layout.centreOf(pane->fileButton());
        TextRecognition::shared().recognize(fixture);
        waitFor([] {
            QCoreApplication::processEvents();
            return !TextRecognition::shared().working();
        }, 60'000);
        layout.settle(3);
        spots.copy = layout.centreOf(pane->copyButton());
        spots.text = TextRecognition::shared().text();
        return spots;
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer", "xclip");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("ocr"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("ocr")});
            suite.sync();
        }
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void imageFileTextLandsOnTheClipboard()
    {
        const Spots spots = paneSpots();
        QVERIFY(!spots.text.isEmpty());
        QVERIFY(spots.text.contains(QStringLiteral("Grüezi")));

        QVERIFY(m_session.pick(2));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(QStringLiteral("Text und QR erkennen")).value(0)).isEmpty(),
                                 patience);
        QTest::qWait(300);
        clickAt(screenRect(settings).topLeft() + spots.file);
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = windowsNamed(QStringLiteral("Bilddatei")).value(0)).isEmpty(), patience);
        QTest::qWait(300);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), fixture});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(windowsNamed(QStringLiteral("Bilddatei")).isEmpty(), patience);

        const QString shots = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!shots.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(shots).filePath(QStringLiteral("recognition_typed.png")));
        const QPoint copy = screenRect(settings).topLeft() + spots.copy;
        // The button shows once the text is read; until then the click
        // lands on nothing.
        QVERIFY(waitFor(
            [&] {
                clickAt(copy);
                return run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")})
                    == spots.text;
            },
            30'000));
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("recognition.png")));
    }
};

QTEST_MAIN(TstRecognitionX11)
#include "tst_recognition_x11.moc"
