// The real program on its own X server and session bus, where no service
// keeps the computer awake: "Wachhalten starten" on the keep-awake page
// shows the refusal alone, with no end time and no stop button to press.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using X11Tools::clickAt;
using X11Tools::grabScreen;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowsNamed;

class TstKeepAwakeX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer", "tesseract");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("keepAwakeRules"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("keepAwakeRules")});
            suite.sync();
        }
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void refusedKeepAwakeShowsOnlyTheReason()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::keepAwakeRules, {Module::keepAwakeRules});
        const QRect start = layout.rectOf(layout.withText(QStringLiteral("Wachhalten starten")));
        const QRect stop = layout.rectOf(layout.withText(QStringLiteral("Timer stoppen")));
        QVERIFY(!start.isEmpty() && !stop.isEmpty());

        QVERIFY(m_session.pick(2));
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Wachhalten mit Regeln"))).value(0)).isEmpty(), patience);
        // Read where the window manager has placed it (it is active then).
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::activeWindow() == window; }));
        const QRect frame = screenRect(window);
        // Nothing runs yet: the stop button as it looks when there is nothing to stop.
        const QImage idleStop = X11Tools::settled([&] { return grabScreen(stop.translated(frame.topLeft())); });
        X11Tools::keepShot(frame, "keep-awake-before.png");

        clickAt(frame.topLeft() + start.center());
        QString shown;
        QVERIFY2(waitFor([&] {
                     shown = X11Tools::readScreen(frame);
                     return shown.contains(QStringLiteral("nicht aktiviert"));
                 }),
                 qPrintable(shown));
        X11Tools::keepShot(frame, "keep-awake-refused.png");
        // No end time, and the stop button still has nothing to stop.
        QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("\\bBis\\b"))), qPrintable(shown));
        QCOMPARE(X11Tools::settled([&] { return grabScreen(stop.translated(frame.topLeft())); }), idleStop);
    }
};

QTEST_MAIN(TstKeepAwakeX11)
#include "tst_keep_awake_x11.moc"
