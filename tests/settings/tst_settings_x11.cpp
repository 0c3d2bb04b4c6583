// Starts the real program on its own X server with a tray host and opens the
// settings window the way a user does: the tray icon's menu, a click into the
// search field, typing, Return, Escape.

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "settings/settings_root.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString xdotool(const QStringList& args) { return run(QStringLiteral("xdotool"), args).trimmed(); }

/// The first visible window whose title is exactly the text, or nothing.
QString windowNamed(const QString& title)
{
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    return ids.section(QLatin1Char('\n'), 0, 0);
}

/// Where a window is on the screen (its content, without the frame).
QRect screenRect(const QString& id)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&info](const char* name) {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

void clickAt(QPoint p, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
             QString::number(button)});
}

} // namespace

class TestSettingsX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    QProcess m_tray;
    QProcess m_app;
    QRect m_trayIcon;

    /// Opens the tray icon's menu and picks the entry so many places above
    /// its last one ("Quellix beenden"), with the keyboard as a user may.
    void pickFromTrayMenu(int fromBottom)
    {
        const auto shown = [] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                            QStringLiteral("quellix")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .size();
        };
        const qsizetype before = shown();
        clickAt(m_trayIcon.center(), 3);
        // The menu is one more window of the program's.
        QTRY_VERIFY_WITH_TIMEOUT(shown() > before, 5000);
        QTest::qWait(100);
        for (int i = 0; i <= fromBottom; ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("Up")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    void keep(const QRect& area, const char* name)
    {
        // Reference pictures for people: written only when asked for.
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(QDir(folder).filePath(QLatin1String(name)));
    }

    /// The search field's centre inside the window, from the window's own
    /// layout at its first size.
    static QPoint searchFieldCentre()
    {
        Defaults store(QStringLiteral("settings-x11-layout"));
        const auto prefs = Prefs::makeForTesting(store);
        SettingsRoot root(SettingsNavigation::shared(), *prefs);
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(SettingsRoot::defaultSize());
        root.show();
        QCoreApplication::processEvents();
        QLineEdit* field = root.searchField();
        return field->mapTo(&root, field->rect().center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "xwininfo", "trayer"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("needs xdotool, xwininfo and trayer (scripts/install-deps.sh)");
        }
        // A tray host in the top right corner, as a desktop panel has one.
        m_tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                                QStringLiteral("--width"), QStringLiteral("48"), QStringLiteral("--height"),
                                                QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true")});
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("panel")).isEmpty(), 10'000);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("appGrid"));
        {
            // A user who has been through the welcome window.
            Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.appdata"));
            suite.set(QStringLiteral("onboarded"), true);
            suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("appGrid"), QStringLiteral("clipboard")});
            suite.sync();
        }
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        // The icon is the program's window inside the tray host's panel.
        const QString panel = windowNamed(QStringLiteral("panel"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel});
                const auto m = QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"Quellix\"")).match(tree);
                if (m.hasMatch())
                    m_trayIcon = screenRect(m.captured(1));
                return m.hasMatch() && m_trayIcon.width() > 0;
            }(),
            10'000);
    }

    void cleanupTestCase()
    {
        for (QProcess* p : {&m_app, &m_tray}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    void searchFromTheTrayMenu()
    {
        // "Einstellungen…" opens at the page APP_SETTINGS_PAGE names.
        pickFromTrayMenu(2);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = windowNamed(QStringLiteral("App-Raster"))).isEmpty(), 10'000);
        QTest::qWait(300);
        const QRect frame = screenRect(window);
        QCOMPARE(frame.size(), SettingsRoot::defaultSize());
        keep(frame, "settings-app-grid.png");

        clickAt(frame.topLeft() + searchFieldCentre());
        QTest::qWait(100);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Kurz")});
        QTest::qWait(200);
        keep(frame, "settings-search.png");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowname"), window}), QStringLiteral("Kurzbefehle"), 5000);
        QTest::qWait(200);
        keep(frame, "settings-shortcuts.png");

        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Kurzbefehle")).isEmpty(), 5000);
    }

    void manageModulesFromTheTrayMenu()
    {
        pickFromTrayMenu(3);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = windowNamed(QStringLiteral("Funktionen"))).isEmpty(), 10'000);
        QTest::qWait(300);
        keep(screenRect(window), "settings-features.png");
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+w")});
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Funktionen")).isEmpty(), 5000);
        QVERIFY(m_app.state() == QProcess::Running);
    }
};

QTEST_MAIN(TestSettingsX11)
#include "tst_settings_x11.moc"
