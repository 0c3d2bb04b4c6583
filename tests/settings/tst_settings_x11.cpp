// Starts the real program on its own X server with a tray host and uses the
// settings window the way a user does: the tray icon's menu, the search
// field, clicks on the panes' controls, keys, the file dialogs and the
// question before an import, and the restart after it.

#include "app/product_settings_shell.h"
#include "app/set_up_user.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "features/agent/agent_settings.h"
#include "features/agent/service/hook_installer.h"
#include "features/systemtools/system_tool_preferences.h"
#include "features/today/rules/today_data.h"
#include "full_disk.h"
#include "kit/json_codec.h"
#include "settings/appearance_settings.h"
#include "settings/general_settings.h"
#include "settings/settings_root.h"
#include "settings/shortcut_settings.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

using X11Tools::run;

using X11Tools::clickAt;
using X11Tools::keepShot;
using X11Tools::programWindows;
using X11Tools::newProgramWindow;
using X11Tools::screenRect;
using X11Tools::windowNamed;
using X11Tools::settingsTitle;
using X11Tools::settingsWindow;
using X11Tools::xdotool;

/// Whether the picture of a window is dark where its page shows.
bool darkAt(const QRect& frame)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.right() - 30, frame.bottom() - 30, 10, 10)
                            .toImage();
    return QColor(shot.pixel(5, 5)).lightness() < 100;
}

/// The lines of text in a column of a window's picture, top to bottom:
/// where each starts and how far left its ink begins.
QList<QPoint> textLines(const QRect& frame, int left, int right)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
    const QRgb background = shot.pixel(shot.width() - 20, shot.height() - 20);
    QList<QPoint> lines;
    bool inLine = false;
    for (int y = 0; y < shot.height() - 4; ++y) {
        int ink = 0;
        int first = right;
        for (int x = left; x < right; ++x) {
            if (qAbs(qGray(shot.pixel(x, y)) - qGray(background)) > 60) {
                ++ink;
                first = std::min(first, x);
            }
        }
        const bool line = ink > 3;
        if (line && !inLine)
            lines << QPoint(first, y);
        else if (line)
            lines.last().setX(std::min(lines.last().x(), first));
        inLine = line;
    }
    return lines;
}

/// How many lines stand under the heading so many places down a settings
/// page (its title is heading 0): headings begin further left than any line
/// inside a box.
int linesUnderHeading(const QRect& frame, const QRect& page, int heading)
{
    const QList<QPoint> lines = textLines(frame, page.left(), page.right() - 24);
    int left = page.right();
    for (const QPoint& line : lines)
        left = std::min(left, line.x());
    int seen = -1;
    int under = 0;
    for (const QPoint& line : lines) {
        if (line.x() <= left + 2) {
            if (++seen > heading)
                break;
        } else if (seen == heading) {
            ++under;
        }
    }
    return under;
}

/// Every file below a folder with its bytes, by relative path.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files.insert(QDir(folder).relativeFilePath(f.fileName()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return files;
}

/// What the window shows once it has come to rest.
QImage shownIn(const QString& window)
{
    const QRect frame = screenRect(window);
    return X11Tools::settled([&frame] { return X11Tools::grabScreen(frame); });
}

/// Waits until the window manager has given the window the keyboard and the
/// window's picture has come to rest; false when it never took the keyboard.
bool ready(const QString& window)
{
    if (!X11Tools::waitFor([&] { return X11Tools::activeWindow() == window; }))
        return false;
    shownIn(window);
    return true;
}

/// Forty wheel steps at the point; returns once the picture of the frame
/// has moved and come to rest, so every step has been taken.
bool wheelDown(const QRect& frame, const QPoint& at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    const QImage before = X11Tools::grabScreen(frame);
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("40"), QStringLiteral("5")});
    if (!X11Tools::waitFor([&] { return X11Tools::grabScreen(frame) != before; }))
        return false;
    X11Tools::settled([&] { return X11Tools::grabScreen(frame); });
    return true;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestSettingsX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QString m_claude;
    qint64 m_relaunched = 0;

    /// Where a widget of a page lies inside the settings window, from the
    /// window's own layout at its first size (scrolled to the end when asked).
    static QRect rectIn(SettingsPage page, const std::function<QWidget*(QWidget* pane)>& find, bool scrolledToEnd = false)
    {
        const OffScreen::SettingsWindow layout(page);
        if (scrolledToEnd)
            layout.scrollToEnd();
        return layout.pane() ? layout.rectOf(find(layout.pane())) : QRect();
    }

    /// The backup's buttons on «Allgemein» and the system theme's on
    /// «Darstellung», inside the settings window.
    struct BackupControls {
        QRect exportButton, importButton, systemTheme;
        bool found() const { return !exportButton.isEmpty() && !importButton.isEmpty() && !systemTheme.isEmpty(); }
    };
    static BackupControls backupControls()
    {
        const auto button = [](const char* name) {
            return rectIn(SettingsPage::general, [name](QWidget* pane) {
                return pane->findChild<QPushButton*>(QString::fromLatin1(name));
            });
        };
        return {button("export"), button("import"), rectIn(SettingsPage::appearance, [](QWidget* pane) {
                    return static_cast<AppearanceSettings*>(pane)->themeButton(AppTheme::system);
                })};
    }

    /// Goes to a page of the open settings window through its search field.
    void openPage(const QString& window, const QString& query, const QString& title)
    {
        {
            Defaults store(QStringLiteral("settings-x11-query"));
            const auto prefs = Prefs::makeForTesting(store);
            ProductSettingsShell shell;
            SettingsRoot root(SettingsNavigation::shared(), *prefs, shell);
            root.setQuery(query);
            QVERIFY2(!root.listedPages().isEmpty() && root.listedPages().first().title() == title, qPrintable(query));
        }
        clickAt(screenRect(window).topLeft() + searchFieldCentre());
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), query});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowname"), window}), settingsTitle(title), patience);
        // The title changes before the page is drawn: what follows reads
        // the new page's picture.
        shownIn(window);
    }

    /// Opens the settings window from the tray menu at the page of that
    /// title; its id.
    QString openSettings(const QString& title)
    {
        pickFromTrayMenu(2);
        QString window;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!(window = settingsWindow(title)).isEmpty(), patience); }();
        [&] { QVERIFY2(ready(window), "the settings window never took the keyboard"); }();
        return window;
    }

    /// Types a path into the file dialog that the click opens and accepts it.
    void answerFileDialog(QPoint click, const QString& path)
    {
        const QStringList before = programWindows();
        clickAt(click);
        const QString dialog = newProgramWindow(before);
        QVERIFY(!dialog.isEmpty());
        // The keys go to the dialog once the window manager has made it the
        // active window.
        QVERIFY(X11Tools::waitFor([&] { return X11Tools::activeWindow() == dialog; }));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), path});
        // The field's completion list opens while the path is typed; Return
        // goes to the field once it has come to rest.
        shownIn(dialog);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    /// Opens the tray icon's menu and picks the entry so many places above
    /// its last one ("Quellix beenden"), with the keyboard as a user may.
    void pickFromTrayMenu(int fromBottom) { QVERIFY(m_session.pick(fromBottom)); }

    /// The search field's centre inside the window, from the window's own
    /// layout at its first size.
    static QPoint searchFieldCentre()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::appGrid);
        return layout.centreOf(layout.root().searchField());
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // On a full disk's case, the data folder lies on its small file
        // system, with the user's tasks and note already there.
        const QString appData = FullDisk::folder().isEmpty() ? m_data.filePath(QStringLiteral("appdata"))
                                                             : FullDisk::folder() + QStringLiteral("/appdata");
        if (!FullDisk::folder().isEmpty()) {
            TodayData today;
            today.note = QStringLiteral("Meine Notiz von heute");
            const QByteArray bytes = jsonFileBytes(JsonCodec<TodayData>::encode(today));
            QFile f(appData + QStringLiteral("/today.json"));
            QVERIFY(QDir().mkpath(appData) && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        env.insert(QStringLiteral("APP_DATA"), appData);
        // There the summary's text is read as a screen reader reads it.
        if (!FullDisk::folder().isEmpty() && QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher"))
            && AccessibilityBus::switchOn())
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("appGrid"));
        {
            // A user who has been through the welcome window and likes the night.
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("appGrid"), QStringLiteral("clipboard"), QStringLiteral("island"),
                                         QStringLiteral("agent"), QStringLiteral("systemMonitor")});
            suite.set(QStringLiteral("island.hover"), false);
            suite.set(QStringLiteral("appearance.theme"), QStringLiteral("night"));
            suite.sync();
        }
        // Claude Code's settings with the program's hooks and entries of the user's own.
        m_claude = m_data.filePath(QStringLiteral("claude/settings.json"));
        const QJsonObject own = QJsonDocument::fromJson(R"({"model": "opus", "hooks": {"Stop": [{"hooks": )"
                                                         R"([{"type": "command", "command": "notify-send fertig"}]}]}})")
                                    .object();
        QVERIFY(ClaudeHooks::write(*ClaudeHooks::install(own, QStringLiteral(QUELLIX_BIN_DIR "/quellix")), m_claude));
        env.insert(QStringLiteral("APP_CLAUDE_SETTINGS"), m_claude);
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase()
    {
        // The copy that the import started is no child of this test: ended by its id.
        if (m_relaunched > 0)
            ::kill(pid_t(m_relaunched), SIGTERM);
        m_session.end();
    }

    void searchFromTheTrayMenu()
    {
        // "Einstellungen…" opens at the page APP_SETTINGS_PAGE names.
        pickFromTrayMenu(2);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = settingsWindow(QStringLiteral("App-Raster"))).isEmpty(), patience);
        // The size is read once the window manager has placed the window and
        // given it the keyboard, and its picture is at rest. The keys follow
        // the click in the program's own queue.
        QVERIFY2(ready(window), "the settings window never took the keyboard");
        const QRect frame = screenRect(window);
        QCOMPARE(frame.size(), SettingsRoot::defaultSize());
        keepShot(frame, "settings-app-grid.png");

        clickAt(frame.topLeft() + searchFieldCentre());
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Kurz")});
        shownIn(window);
        keepShot(frame, "settings-search.png");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowname"), window}), settingsTitle(QStringLiteral("Kurzbefehle")), patience);
        shownIn(window);
        keepShot(frame, "settings-shortcuts.png");

        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Kurzbefehle")).isEmpty(), patience);
    }

    void manageModulesFromTheTrayMenu()
    {
        pickFromTrayMenu(3);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = settingsWindow(QStringLiteral("Funktionen"))).isEmpty(), patience);
        QVERIFY2(ready(window), "the modules window never took the keyboard");
        keepShot(screenRect(window), "settings-features.png");
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+w")});
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Funktionen")).isEmpty(), patience);
        QVERIFY(m_session.app.state() == QProcess::Running);
    }

    void everyPaneAsAUserSeesIt()
    {
        // "Einstellungen…" opens at the page shown last.
        const QString window = openSettings(QStringLiteral("Funktionen"));
        const QList<std::tuple<QString, QString, const char*>> pages{
            {QStringLiteral("Allgemein"), QStringLiteral("Allgemein"), "settings-general.png"},
            {QStringLiteral("Darstellung"), QStringLiteral("Darstellung"), "settings-appearance.png"},
            {QStringLiteral("Kurzbefehle"), QStringLiteral("Kurzbefehle"), "settings-shortcuts.png"},
            {QStringLiteral("Berechtigungen"), QStringLiteral("Berechtigungen"), "settings-permissions.png"},
            {QStringLiteral("Insel"), QStringLiteral("Insel"), "settings-island.png"},
            {QStringLiteral("Claude"), QStringLiteral("Claude Code"), "settings-agent.png"},
            {QStringLiteral("Zwischenablage"), QStringLiteral("Zwischenablage"), "settings-clipboard.png"},
            {QStringLiteral("Heute"), QStringLiteral("Heute"), "settings-today.png"},
            {QStringLiteral("Entwicklerleiste"), QStringLiteral("Entwicklerleiste"), "settings-dev-bar.png"},
            {QStringLiteral("Wachhalten"), QStringLiteral("Wachhalten mit Regeln"), "settings-keep-awake.png"},
            {QStringLiteral("Textbausteine"), QStringLiteral("Textbausteine"), "settings-snippets.png"},
            {QStringLiteral("Diktieren"), QStringLiteral("Stimme"), "settings-voice.png"},
            {QStringLiteral("Besprechung"), QStringLiteral("Besprechung"), "settings-meeting.png"},
            {QStringLiteral("App-Updates"), QStringLiteral("App-Updates"), "settings-app-updates.png"},
        };
        for (const auto& [query, title, picture] : pages) {
            openPage(window, query, title);
            const QRect frame = screenRect(window);
            // The night theme of the settings is in force.
            QVERIFY(darkAt(frame));
            keepShot(frame, picture);
        }
        // The usage part at the end of the coding agent's page.
        openPage(window, QStringLiteral("Claude"), QStringLiteral("Claude Code"));
        const QRect agentFrame = screenRect(window);
        QVERIFY2(wheelDown(agentFrame, agentFrame.center()), "the wheel did not scroll the agent's page");
        QVERIFY(darkAt(agentFrame));
        keepShot(agentFrame, "settings-agent-usage.png");
        openPage(window, QStringLiteral("Wachhalten"), QStringLiteral("Wachhalten mit Regeln"));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Wachhalten mit Regeln")).isEmpty(), patience);
    }

    void searchOpensThePageNamedSoAndTheWheelScrollsIt()
    {
        const QString window = openSettings(QStringLiteral("Wachhalten mit Regeln"));
        const QRect frame = screenRect(window);
        // "Tastatur" and Return: the page named so, though "Reinigungsmodus"
        // (it cleans the keyboard) stands above it in the list.
        clickAt(frame.topLeft() + searchFieldCentre());
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Tastatur")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowname"), window}), settingsTitle(QStringLiteral("Tastatur")), patience);
        shownIn(window);
        keepShot(frame, "settings-keys.png");

        // Forty wheel steps over the volume slider scroll the page and leave
        // the volume as it was.
        const QRect slider = rectIn(SettingsPage::keys, [](QWidget* pane) { return pane->findChild<QSlider*>(); });
        QVERIFY(!slider.isEmpty());
        // The steps have all been taken once the page has moved and come to
        // rest; a slider that took one would have changed the volume by then.
        QVERIFY2(wheelDown(frame, frame.topLeft() + slider.center()), "the wheel did not scroll the keyboard page");
        keepShot(frame, "settings-keys-wheel.png");
        {
            Defaults suite(programSuite());
            const QVariant volume = suite.object(QStringLiteral("keys.volume"));
            QVERIFY2(!volume.isValid() || qFuzzyCompare(volume.toDouble(), 0.5), qPrintable(volume.toString()));
        }
        openPage(window, QStringLiteral("Wachhalten"), QStringLiteral("Wachhalten mit Regeln"));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Wachhalten mit Regeln")).isEmpty(), patience);
    }

    void recordedShortcutWorksAsGlobalHotKey()
    {
        const QString window = openSettings(QStringLiteral("Wachhalten mit Regeln"));
        openPage(window, QStringLiteral("Kurzbefehle"), QStringLiteral("Kurzbefehle"));
        const QRect frame = screenRect(window);
        // The palette's row is near the end of the list.
        QVERIFY2(wheelDown(frame, frame.center()), "the wheel did not scroll the shortcuts page");
        const QRect button = rectIn(SettingsPage::shortcuts, [](QWidget* pane) {
            return static_cast<ShortcutSettings*>(pane)->button(HotKeyAction::shelfPalette);
        }, true);
        QVERIFY(!button.isEmpty());
        // The button shows that it records once it took the click, and the
        // new combination once it took the keys.
        const QRect shown = button.translated(frame.topLeft());
        const auto changes = [&shown](const std::function<void()>& act) {
            const QImage before = X11Tools::grabScreen(shown);
            act();
            if (!X11Tools::waitFor([&] { return X11Tools::grabScreen(shown) != before; }))
                return false;
            X11Tools::settled([&] { return X11Tools::grabScreen(shown); });
            return true;
        };
        QVERIFY2(changes([&] { clickAt(shown.center()); }), "the shortcut's button did not start recording");
        keepShot(frame, "settings-shortcut-recording.png");
        QVERIFY2(changes([] { xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")}); }),
                 "the shortcut's button did not show the combination typed");
        keepShot(frame, "settings-shortcut-recorded.png");
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Kurzbefehle")).isEmpty(), patience);

        // The new combination works from anywhere: the palette opens at the pointer.
        QVERIFY(windowNamed(QStringLiteral("Ablage")).isEmpty());
        xdotool({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")});
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("Ablage")).isEmpty(), patience);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")});
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Ablage")).isEmpty(), patience);
    }

    void disconnectAndConnectClaudeCode()
    {
        // The pane's layout with the hooks in place for this process.
        QTemporaryDir local;
        const QString localSettings = local.filePath(QStringLiteral("settings.json"));
        QVERIFY(ClaudeHooks::write(*ClaudeHooks::install({}, Paths::executable()), localSettings));
        qputenv("APP_CLAUDE_SETTINGS", localSettings.toUtf8());
        const QRect disconnect = rectIn(SettingsPage::agent, [](QWidget* pane) {
            return static_cast<AgentSettings*>(pane)->disconnectButton();
        });
        const QRect connectRect = rectIn(SettingsPage::agent, [](QWidget* pane) {
            return static_cast<AgentSettings*>(pane)->connectButton();
        });
        QVERIFY(!disconnect.isEmpty() && !connectRect.isEmpty());

        const QJsonObject before = QJsonDocument::fromJson(readText(m_claude).toUtf8()).object();
        QVERIFY(ClaudeHooks::isInstalled(before));
        const QString window = openSettings(QStringLiteral("Kurzbefehle"));
        openPage(window, QStringLiteral("Claude"), QStringLiteral("Claude Code"));
        const QRect frame = screenRect(window);
        clickAt(frame.topLeft() + disconnect.center());
        QTRY_VERIFY_WITH_TIMEOUT(!readText(m_claude).contains(QStringLiteral("--hook")), patience);
        shownIn(window);
        keepShot(frame, "settings-agent-disconnected.png");
        const QJsonObject without = QJsonDocument::fromJson(readText(m_claude).toUtf8()).object();
        QCOMPARE(without.value(QStringLiteral("model")).toString(), QStringLiteral("opus"));
        QVERIFY(readText(m_claude).contains(QStringLiteral("notify-send fertig")));

        // The first button now reads "Mit Claude Code verbinden", at the same left edge.
        clickAt(frame.topLeft() + QPoint(connectRect.left() + 20, connectRect.center().y()));
        QTRY_VERIFY_WITH_TIMEOUT(readText(m_claude).contains(QStringLiteral("--hook")), patience);
        const QJsonObject after = QJsonDocument::fromJson(readText(m_claude).toUtf8()).object();
        QVERIFY(ClaudeHooks::isInstalled(after));
        QCOMPARE(after, before);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Claude Code")).isEmpty(), patience);
    }

    void memorySwitchAddsProcessRows()
    {
        const auto switchRect = [](const char* text) {
            return rectIn(SettingsPage::systemMonitor, [text](QWidget* pane) -> QWidget* {
                for (QCheckBox* box : pane->findChildren<QCheckBox*>())
                    if (box->text() == QLatin1String(text))
                        return box;
                return nullptr;
            });
        };
        const QRect cpu = switchRect("CPU");
        const QRect memory = switchRect("Arbeitsspeicher");
        const QRect page = rectIn(SettingsPage::systemMonitor, [](QWidget* pane) { return pane; });
        QVERIFY(!cpu.isEmpty() && !memory.isEmpty() && !page.isEmpty());
        // Headings: the page's title, "Messwerte", "Aktuell", "Hinweise".
        const auto current = [&] { return linesUnderHeading(screenRect(settingsWindow(QStringLiteral("Systemmonitor"))), page, 2); };
        const QString window = openSettings(QStringLiteral("Claude Code"));
        openPage(window, QStringLiteral("Systemmonitor"), QStringLiteral("Systemmonitor"));
        const QRect frame = screenRect(window);
        // On the words, as a user clicks: the free space right of them is no button.
        const auto words = [&frame](const QRect& box) { return frame.topLeft() + QPoint(box.left() + 40, box.center().y()); };
        const QString suite = QStringLiteral("ch.tarnwick.quellix.systemtools.test.appdata");
        const auto on = [&suite](const char* suffix) { return Defaults(suite).boolValue(SystemToolPreferences::key(suffix)); };

        // The CPU curve off, so that what follows it comes into view.
        const auto off = [&suite, &on](const char* suffix) {
            return Defaults(suite).contains(SystemToolPreferences::key(suffix)) && !on(suffix);
        };
        clickAt(words(cpu));
        QTRY_VERIFY_WITH_TIMEOUT(off("cpu"), patience);
        QTRY_COMPARE_WITH_TIMEOUT(current(), 0, patience);
        keepShot(frame, "settings-system-monitor.png");

        clickAt(words(memory));
        QTRY_VERIFY_WITH_TIMEOUT(on("memory"), patience);
        // The memory form: its total and a row for each of the largest processes.
        QTRY_VERIFY_WITH_TIMEOUT(current() >= 4, patience);
        keepShot(frame, "settings-system-monitor-memory.png");

        clickAt(words(memory));
        QTRY_VERIFY_WITH_TIMEOUT(off("memory"), patience);
        QTRY_COMPARE_WITH_TIMEOUT(current(), 0, patience);
        clickAt(words(cpu));
        QTRY_VERIFY_WITH_TIMEOUT(on("cpu"), patience);
        // The next test opens the window where this one found it.
        openPage(window, QStringLiteral("Claude"), QStringLiteral("Claude Code"));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Claude Code")).isEmpty(), patience);
    }

    void backupExportImportAndRestart()
    {
        const BackupControls controls = backupControls();
        QVERIFY(controls.found());
        const QRect exportButton = controls.exportButton, importButton = controls.importButton,
                    systemTheme = controls.systemTheme;
        const QString archive = m_data.filePath(QStringLiteral("Sicherung.quellixbackup"));

        // Exported while the night theme is on.
        QString window = openSettings(QStringLiteral("Claude Code"));
        openPage(window, QStringLiteral("Allgemein"), QStringLiteral("Allgemein"));
        QRect frame = screenRect(window);
        answerFileDialog(frame.topLeft() + exportButton.center(), archive);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(archive), patience);
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Allgemein")) == window, patience);
        QFile zip(archive);
        QVERIFY(zip.open(QIODevice::ReadOnly));
        QCOMPARE(zip.read(2), QByteArray("PK"));
        zip.close();
        shownIn(window);
        keepShot(frame, "settings-general-exported.png");

        // Then the theme goes back to the system's, which is light here.
        openPage(window, QStringLiteral("Darstellung"), QStringLiteral("Darstellung"));
        clickAt(frame.topLeft() + systemTheme.center());
        QTRY_VERIFY_WITH_TIMEOUT(!darkAt(frame), patience);

        // The import asks, restores and starts the program anew.
        openPage(window, QStringLiteral("Allgemein"), QStringLiteral("Allgemein"));
        answerFileDialog(frame.topLeft() + importButton.center(), archive);
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("Sicherung importieren?")).isEmpty(), patience);
        // «Importieren» answers the question by its key (Return would be
        // «Abbrechen») once it holds the keyboard.
        QVERIFY2(ready(windowNamed(QStringLiteral("Sicherung importieren?"))), "the question never took the keyboard");
        keepShot(QRect(560, 240, 800, 600), "settings-import-question.png");
        xdotool({QStringLiteral("key"), QStringLiteral("alt+i")});

        // What the import did stays on screen, and the program waits for the
        // user to close it before it starts anew.
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("Sicherung importiert")).isEmpty(), patience);
        QVERIFY2(ready(windowNamed(QStringLiteral("Sicherung importiert"))), "the summary never took the keyboard");
        QCOMPARE(m_session.app.state(), QProcess::Running);
        keepShot(QRect(560, 240, 800, 600), "settings-import-summary.png");
        QCOMPARE(m_session.app.state(), QProcess::Running);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(m_session.app.waitForFinished(patience));

        // The new copy puts its icon back into the tray; its settings are the
        // restored ones: the night theme again.
        const QString icon = m_session.findIcon(15'000);
        QVERIFY(!icon.isEmpty());
        m_relaunched = xdotool({QStringLiteral("getwindowpid"), icon}).toLongLong();
        QVERIFY(m_relaunched > 0);
        window = openSettings(QStringLiteral("App-Raster"));
        frame = screenRect(window);
        QVERIFY(darkAt(frame));
        keepShot(frame, "settings-after-import.png");
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }

    void backupImportOnAFullDiskChangesNothing()
    {
        if (const char* why = FullDisk::sessionBusRefused())
            QSKIP(why);
        // Runs last: the copies started so far give the tray to the one on
        // the small file system.
        if (FullDisk::folder().isEmpty()) {
            if (m_relaunched > 0) {
                ::kill(pid_t(m_relaunched), SIGTERM);
                QVERIFY(X11Tools::waitFor([this] { return ::kill(pid_t(m_relaunched), 0) != 0; }));
                m_relaunched = 0;
            }
            m_session.end();
        }
        QUELLIX_RUN_ON_FULL_DISK(1024);
        const QString data = FullDisk::folder() + QStringLiteral("/appdata");
        const BackupControls controls = backupControls();
        QVERIFY(controls.found());
        const QRect exportButton = controls.exportButton, importButton = controls.importButton,
                    systemTheme = controls.systemTheme;
        // The archive, exported with the night theme on, lies off the full disk.
        const QString archive = m_data.filePath(QStringLiteral("Sicherung.quellixbackup"));
        const QString window = openSettings(QStringLiteral("App-Raster"));
        openPage(window, QStringLiteral("Allgemein"), QStringLiteral("Allgemein"));
        const QRect frame = screenRect(window);
        answerFileDialog(frame.topLeft() + exportButton.center(), archive);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(archive), patience);
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindow(QStringLiteral("Allgemein")) == window, patience);
        openPage(window, QStringLiteral("Darstellung"), QStringLiteral("Darstellung"));
        clickAt(frame.topLeft() + systemTheme.center());
        QTRY_VERIFY_WITH_TIMEOUT(!darkAt(frame), patience);
        openPage(window, QStringLiteral("Allgemein"), QStringLiteral("Allgemein"));

        // Then the disk runs full, and the user imports the archive.
        const QMap<QString, QByteArray> before = filesBelow(data);
        QVERIFY(before.contains(QStringLiteral("today.json")));
        QVERIFY(FullDisk::fill(data));
        answerFileDialog(frame.topLeft() + importButton.center(), archive);
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("Sicherung importieren?")).isEmpty(), patience);
        QVERIFY2(ready(windowNamed(QStringLiteral("Sicherung importieren?"))), "the question never took the keyboard");
        xdotool({QStringLiteral("key"), QStringLiteral("alt+i")});

        // The summary says it failed and, first, why.
        const auto summaryIs = [](const char* title) { return !windowNamed(QString::fromUtf8(title)).isEmpty(); };
        QTRY_VERIFY_WITH_TIMEOUT(summaryIs("Sicherung nicht importiert") || summaryIs("Sicherung importiert"), patience);
        QVERIFY2(!summaryIs("Sicherung importiert"), "the import claims success on a full disk");
        QString text;
        QVERIFY2(X11Tools::waitFor([&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Sicherung nicht importiert")))
                if (n.role == u"label" && n.name.size() > text.size())
                    text = n.name;
            return !text.isEmpty();
        }), "the summary's text is not on the accessibility bus (at-spi2-core, scripts/install-deps.sh)");
        const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(firstLine.contains(QStringLiteral("kein Platz auf dem Datenträger")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral(" wiederhergestellt (")), qPrintable(text));
        keepShot(QRect(560, 240, 800, 600), "settings-import-full-disk.png");
        QVERIFY2(ready(windowNamed(QStringLiteral("Sicherung nicht importiert"))), "the summary never took the keyboard");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Sicherung nicht importiert")).isEmpty(), patience);

        // The program runs on, with the settings it had: still light.
        QCOMPARE(m_session.app.state(), QProcess::Running);
        QVERIFY(!darkAt(frame));
        // Every file of the user's as it was; beside them at most the filler
        // and the keep folder.
        QMap<QString, QByteArray> after = filesBelow(data);
        after.remove(QStringLiteral("fill"));
        for (const QString& name : after.keys())
            if (name.startsWith(QStringLiteral("Quellix-vor-Import/")))
                after.remove(name);
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }
};

QTEST_MAIN(TestSettingsX11)
#include "tst_settings_x11.moc"
