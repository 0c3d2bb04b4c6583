// The real program on its own X server with a window manager and a tray
// host, driven from outside: in the text recognition pane "Bilddatei…"
// opens the file dialog, the fixture's path typed there is read, and "Text
// kopieren" puts the German text on the clipboard (xclip reads it); an area
// of the screen dragged out after "Bildschirmbereich…" is read the same way
// and leaves no file behind.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "features/utilities/ocr_settings.h"
#include "features/utilities/text_recognition.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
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
        QPoint area;
        QPoint copy;
        QString text;
    };

    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }

    /// Every file below the folders a capture could write to.
    QStringList writtenFiles() const
    {
        QStringList found;
        for (const QString& folder : {saveFolder(), QDir::home().filePath(QStringLiteral("Downloads")),
                                      QDir::home().filePath(QStringLiteral("Bilder")), QDir::home().filePath(QStringLiteral("Pictures")),
                                      QDir::home().filePath(QStringLiteral("Desktop"))}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
        }
        return found;
    }

    /// Where "Bilddatei…" lies in the settings window, and "Text kopieren"
    /// once the fixture's text is shown, from the window's own layout at its
    /// first size over the same reading.
    static Spots paneSpots(const QString& picture = fixture)
    {
        const OffScreen::SettingsWindow layout(SettingsPage::ocr, {Module::ocr});
        auto* pane = layout.pane<OCRSettings>();
        if (!pane)
            return {};
        Spots spots;
        spots.file = layout.centreOf(pane->fileButton());
        spots.area = layout.centreOf(pane->areaButton());
        TextRecognition::shared().recognize(picture);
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
        QVERIFY(QDir().mkpath(saveFolder()));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("ocr")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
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
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Text und QR erkennen"))).value(0)).isEmpty(),
                                 patience);
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::activeWindow() == settings; }, patience),
                 "the settings window never became the active window");
        clickAt(screenRect(settings).topLeft() + spots.file);
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = windowsNamed(QStringLiteral("Bilddatei")).value(0)).isEmpty(), patience);
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::activeWindow() == dialog; }, patience),
                 "the file dialog never became the active window");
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

    void screenAreaIsReadAndLeavesNoFile()
    {
        // A line of German, large and plain, low on the screen.
        QImage text(820, 120, QImage::Format_RGB32);
        text.fill(Qt::white);
        {
            QPainter p(&text);
            QFont font = p.font();
            font.setPixelSize(54);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(text.rect(), Qt::AlignCenter, QStringLiteral("Zürcher Seeufer im Nebel"));
        }
        QTemporaryDir pictures;
        const QString picture = pictures.filePath(QStringLiteral("zeile.png"));
        QVERIFY(text.save(picture));
        const Spots spots = paneSpots(picture);
        QVERIFY2(spots.text.contains(QStringLiteral("Nebel")), qPrintable(spots.text));
        const QStringList before = writtenFiles();

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QLabel shown;
        shown.setWindowFlags(Qt::FramelessWindowHint);
        shown.setPixmap(QPixmap::fromImage(text));
        shown.setGeometry(screen.x() + 40, screen.bottom() - 200, text.width(), text.height());
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown, patience));

        QString settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Text und QR erkennen"))).value(0);
        if (settings.isEmpty()) {
            QVERIFY(m_session.pick(2));
            QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Text und QR erkennen"))).value(0)).isEmpty(),
                                     patience);
        }
        QVERIFY(X11Tools::activate(settings));
        const QRect frame = screenRect(settings);
        QVERIFY2(!frame.intersects(shown.geometry()), "the settings window covers the text");
        clickAt(frame.topLeft() + spots.area);
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("Quellix Bildschirmfoto")).isEmpty(), patience);
        // Over the frozen picture, from one corner of the text to the other,
        // each step once the X server has the pointer there.
        const QRect over = shown.geometry();
        X11Tools::pointTo(over.topLeft());
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 4; ++step)
            QVERIFY(X11Tools::dragStep(over.topLeft() + (over.bottomRight() - over.topLeft()) * step / 4));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

        const QPoint copy = frame.topLeft() + spots.copy;
        QVERIFY2(waitFor(
                     [&] {
                         clickAt(copy);
                         return run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")})
                             .contains(QStringLiteral("Nebel"));
                     },
                     30'000),
                 "the area's text never reached the pane");
        X11Tools::keepShot(frame, "recognition-area.png");
        // Read, not kept: no screenshot in the save folder or anywhere else.
        QCOMPARE(writtenFiles(), before);
    }
};

QTEST_MAIN(TstRecognitionX11)
#include "tst_recognition_x11.moc"
