// Starts the real program on an X server with two monitors, a window manager
// and a tray host, starts the keyboard-cleaning lock with the button of its
// settings page as a user does, and checks from outside what the user sees:
// both monitors black, typing reaching no other window, the mouse still
// working, three Esc ending the lock.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "features/input/cleaning_mode_settings.h"
#include "features/input/views/cleaning_overlay.h"
#include "support/off_screen.h"
#include "program_log.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QAbstractButton>
#include <QImage>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using X11Tools::clickAt;
using X11Tools::run;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowsNamed;
using X11Tools::xdotool;

/// Whether a few spots of the screen are black.
bool blackAt(const QList<QPoint>& spots)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (const QPoint& p : spots) {
        if (QColor(shot.pixel(p)).lightness() > 30)
            return false;
    }
    return true;
}

/// How many pixels of the picture are near white (the label's text).
int brightPixels(const QImage& shot)
{
    int bright = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            bright += QColor(shot.pixel(x, y)).lightness() > 200;
    }
    return bright;
}

/// The label's place on the right monitor.
QImage labelArea()
{
    return QGuiApplication::primaryScreen()->grabWindow(0, 1440 + 540, 748, 360, 72).toImage();
}

} // namespace

class TstInputX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QLineEdit* m_client = nullptr;
    ProgramLog m_log;

    QStringList logged(const QString& text, qsizetype mark) const { return m_log.lines(text, mark); }

    void pickFromTrayMenu(int fromBottom) { QVERIFY(m_session.pick(fromBottom)); }

    /// Where the start button lies inside the settings window, from the
    /// window's own layout at its first size.
    static QPoint startButtonCentre()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::cleaning, {Module::cleaning});
        auto* pane = layout.pane<CleaningModeSettings>();
        return pane ? layout.centreOf(pane->startButton()) : QPoint();
    }

    /// Where the end button lies on a panel of the screen's size.
    static QPoint endButtonCentre(const QSize& screen)
    {
        CleaningOverlay probe([] { return 60; }, [] {});
        OffScreen::layOut(probe, screen);
        return OffScreen::centreIn(probe, probe.findChild<QAbstractButton*>());
    }

    void keep(const char* name)
    {
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).scaledToWidth(1440, Qt::SmoothTransformation).save(
                QDir(folder).filePath(QLatin1String(name)));
    }

    /// Types into the test window once it has the keyboard; false when it
    /// did not get it.
    bool typeIntoClient(const QString& text)
    {
        if (!X11Tools::activateForKeys(QString::number(m_client->winId())))
            return false;
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
        return true;
    }

    void startLock(const QString& settingsWindow)
    {
        clickAt(screenRect(settingsWindow).topLeft() + startButtonCentre());
        QTRY_COMPARE_WITH_TIMEOUT(windowsNamed(QStringLiteral("Tastatur reinigen")).size(), 2, patience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer", "wmctrl", "xrandr");
        if (!X11Tools::splitIntoTwoMonitors())
            QSKIP("this X server offers no second monitor");
        QVERIFY(X11Tools::restartWindowManager());

        // The tray host is the test's stand-in for a panel, started a second
        // time when the first stays unmapped.
        QVERIFY(m_session.startTray(2));

        // Another application's window with a text field, on the left monitor.
        m_client = new QLineEdit;
        m_client->setWindowTitle(QStringLiteral("Testfenster"));
        m_client->setGeometry(200, 300, 400, 40);
        m_client->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_client, patience));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("cleaning"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("cleaning"), QStringLiteral("keys")});
            suite.set(QStringLiteral("keys.show"), true);
            suite.sync();
        }
        // The program tells what its label shows and what the lock does
        // with each key.
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("ch.tarnwick.quellix.keys.debug=true;ch.tarnwick.quellix.cleaning.debug=true"));
        m_session.channels = QProcess::ForwardedOutputChannel;
        m_log.follow(m_session.app);
        QVERIFY(m_session.startProgram(env));
    }

    void cleanupTestCase()
    {
        m_session.end();
        delete m_client;
    }

    void shortcutShowsInALabelAboveTheBottomCentre()
    {
        // The pointer on the right monitor: the label comes there.
        X11Tools::pointTo(2000, 400);
        run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), QStringLiteral("Testfenster")});
        QString label;
        // Until the program watches the keys, presses show nothing; pressing
        // again is harmless.
        QVERIFY(X11Tools::repeatUntil([] { xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}); },
                                      [&] { return !(label = windowsNamed(QStringLiteral("Tastenanzeige")).value(0)).isEmpty(); }));
        QCOMPARE(screenRect(label), QRect(1440 + 720 - 180, 900 - 80 - 72, 360, 72));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
        QImage shot;
        QVERIFY2(waitFor([&] { return brightPixels(shot = labelArea()) > 50; }), "the label shows no text");
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!folder.isEmpty())
            shot.save(QDir(folder).filePath(QStringLiteral("label.png")));
        // Once the keys have faded the window is unmapped: without a
        // compositor a mapped one would stay as a black box.
        QVERIFY2(waitFor([&] { return !run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), label})
                                            .contains(QStringLiteral("IsViewable")); }, patience),
                 "the label window stays on the screen after its keys faded");
        if (!folder.isEmpty())
            labelArea().save(QDir(folder).filePath(QStringLiteral("label_faded.png")));
        X11Tools::pointTo(700, 400);
    }

    void labelStaysEmptyWhileAPasswordPromptHasTheFocus()
    {
        // A stand-in for a key agent's passphrase dialog: a text field whose
        // window class is pinentry's.
        QLineEdit prompt;
        prompt.setWindowTitle(QStringLiteral("Passphrase eingeben"));
        prompt.setEchoMode(QLineEdit::Password);
        prompt.setGeometry(200, 500, 400, 40);
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt, patience));
        const QString id = QString::number(prompt.window()->winId());
        xdotool({QStringLiteral("set_window"), QStringLiteral("--class"), QStringLiteral("Pinentry-gtk-2"),
                 QStringLiteral("--classname"), QStringLiteral("pinentry-gtk-2"), id});
        const auto brightInLabel = [] { return brightPixels(labelArea()); };
        X11Tools::pointTo(2000, 400);
        run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), QStringLiteral("Passphrase eingeben")});
        QTRY_VERIFY_WITH_TIMEOUT(brightInLabel() == 0, patience);
        const qsizetype mark = m_log.mark();
        for (int i = 0; i < 3; ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        // Another shortcut in an ordinary window shows. The program hears
        // the keys in the order they were typed: once it shows this one, it
        // has judged those typed into the prompt, and its label showed
        // nothing but this one. Its log tells so in the same order, and is
        // read here once it names this one.
        run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), QStringLiteral("Testfenster")});
        QVERIFY(X11Tools::repeatUntil([] { xdotool({QStringLiteral("key"), QStringLiteral("ctrl+b")}); }, [&] {
            return brightInLabel() > 50 && !logged(QStringLiteral("label shows \"Strg+B\""), mark).isEmpty();
        }));
        const QStringList shown = logged(QStringLiteral("label shows"), mark);
        QVERIFY2(!shown.isEmpty() && shown.count(shown.constLast()) == shown.size(),
                 qPrintable(QStringLiteral("the label showed keys typed into the prompt: ") + shown.join(QLatin1String(" | "))));
        X11Tools::pointTo(700, 400);
    }

    void lockBlacksBothMonitorsSwallowsKeysAndEndsAtThreeEscapes()
    {
        // Typing reaches the test window before the lock.
        QVERIFY(typeIntoClient(QStringLiteral("ok")));
        QTRY_COMPARE_WITH_TIMEOUT(m_client->text(), QStringLiteral("ok"), patience);
        m_client->clear();

        pickFromTrayMenu(2);
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Reinigungsmodus"))).value(0)).isEmpty(), patience);
        // Clicked once the window manager has placed it and made it active.
        QVERIFY(X11Tools::activate(settings));
        startLock(settings);

        QList<QRect> panels;
        for (const QString& id : windowsNamed(QStringLiteral("Tastatur reinigen")))
            panels << screenRect(id);
        std::sort(panels.begin(), panels.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        QCOMPARE(panels, (QList<QRect>{QRect(0, 0, 1440, 900), QRect(1440, 0, 1440, 900)}));
        // Black over the tray host, the settings window and the test window.
        QVERIFY(waitFor([] { return blackAt({{2, 2}, {2870, 10}, {300, 320}, {1500, 890}, {2000, 100}}); }));
        keep("lock.png");

        // Keys typed under the lock reach nobody. The X server hands the
        // test window its keys in order: had these passed the lock, the field
        // would read "abcfrei" once the keys typed after the lock are in.
        QVERIFY(typeIntoClient(QStringLiteral("abc")));
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QCOMPARE(m_client->text(), QString());

        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Escape"),
                 QStringLiteral("Escape"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(windowsNamed(QStringLiteral("Tastatur reinigen")).isEmpty(), patience);
        QVERIFY(typeIntoClient(QStringLiteral("frei")));
        QTRY_VERIFY2_WITH_TIMEOUT(m_client->text().endsWith(QStringLiteral("frei")), qPrintable(m_client->text()), patience);
        QCOMPARE(m_client->text(), QStringLiteral("frei"));
        m_client->clear();
    }

    void theMouseStaysFreeAndItsButtonEndsTheLock()
    {
        QString settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Reinigungsmodus"))).value(0);
        if (settings.isEmpty())
            QSKIP("needs the settings window of the first test");
        QVERIFY(X11Tools::activate(settings));
        startLock(settings);
        // Two Escapes do not end it. The lock hears its keys in order: once
        // it has swallowed a key typed after them, it has counted both.
        const qsizetype mark = m_log.mark();
        xdotool({QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape"), QStringLiteral("a")});
        const auto heard = [&] { return logged(QStringLiteral("key under the lock: "), mark); };
        QVERIFY2(waitFor([&] { return heard().size() >= 3 || heard().join(QString()).contains(QLatin1String("the lock ends")); }, patience),
                 qPrintable(QStringLiteral("the lock heard only: ") + heard().join(QLatin1String(" | "))));
        const QStringList keys = heard();
        QVERIFY2(keys.size() == 3 && keys.at(0).endsWith(QLatin1String("Escape counted"))
                     && keys.at(1).endsWith(QLatin1String("Escape counted")) && keys.at(2).endsWith(QLatin1String("swallowed")),
                 qPrintable(keys.join(QLatin1String(" | "))));
        QCOMPARE(windowsNamed(QStringLiteral("Tastatur reinigen")).size(), 2);
        // The right monitor's button.
        clickAt(QPoint(1440, 0) + endButtonCentre(QSize(1440, 900)));
        QTRY_VERIFY_WITH_TIMEOUT(windowsNamed(QStringLiteral("Tastatur reinigen")).isEmpty(), patience);
        QVERIFY(typeIntoClient(QStringLiteral("x")));
        QTRY_COMPARE_WITH_TIMEOUT(m_client->text(), QStringLiteral("x"), patience);
    }
};

QTEST_MAIN(TstInputX11)
#include "tst_input_x11.moc"
