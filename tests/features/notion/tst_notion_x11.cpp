// The Notion sync in the real program on its own X server and session bus,
// with a real keyring and the local fake Notion server: the secret is typed
// into the page "Notion", "Verbinden" clicked and "Aufgaben" picked as a user
// does; a page that exists in Notion arrives in today.json, and a task typed
// in "Heute" reaches the server as a new page.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "features/notion/notion_settings.h"
#include "features/notion/service/fake_notion.h"
#include "features/notion/service/notion_service.h"
#include "keyring_daemon.h"
#include "platform/fake/fake_keychain.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using X11Tools::run;

using X11Tools::keepShot;
using X11Tools::screenRect;
using X11Tools::windowNamed;
using X11Tools::xdotool;

/// The pointer rests on a control a moment before the press.
void clickAt(QPoint p, int button = 1)
{
    X11Tools::clickAt(p, button, 120);
}

const QByteArray pageInNotion =
    R"({"results":[{"id":"page-9","properties":{"Name":{"title":[{"plain_text":"Aus Notion angelegt"}]},"Fällig":{"date":null},"Erledigt":{"checkbox":false}}}]})";

} // namespace

class TestNotionX11 final : public QObject {
    Q_OBJECT

    TraySession m_session;
    QTemporaryDir m_data;
    FakeNotion m_fake;

    QJsonArray tasks() const
    {
        QFile f(m_data.filePath(QStringLiteral("appdata/today.json")));
        return f.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("tasks")).toArray()
                   : QJsonArray();
    }
    std::optional<QJsonObject> task(const QString& title) const
    {
        for (const QJsonValue& t : tasks()) {
            if (t.toObject().value(QStringLiteral("title")).toString() == title)
                return t.toObject();
        }
        return std::nullopt;
    }
    bool logged(const QStringList& parts) const
    {
        const QStringList log = m_fake.log();
        return std::any_of(log.begin(), log.end(), [&](const QString& l) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return l.contains(p); });
        });
    }

    /// Where the pane lies inside the settings window at its first size.
    static QRect paneRect()
    {
        const OffScreen::SettingsWindow layout(SettingsPage::notion);
        return layout.rectOf(layout.pane());
    }

    /// The centre of a control of the pane, laid out at the pane's width in
    /// the given state.
    static QPoint centreOf(const QRect& pane, bool connected, const std::function<QWidget*(NotionSettings&)>& find)
    {
        FakeKeychain keychain;
        if (connected)
            keychain.items.insert(QStringLiteral("default"), QStringLiteral("x"));
        Defaults store(QStringLiteral("notion-x11-pane"));
        NotionService service(QStringLiteral("default"), keychain, store);
        service.setOrigin(QUrl(QStringLiteral("http://127.0.0.1:9")));
        if (!QTest::qWaitFor([&] { return service.ready(); }, 5000))
            return {};
        NotionSettings settings(service);
        OffScreen::layOut(settings, pane.size());
        return pane.topLeft() + OffScreen::centreIn(settings, find(settings));
    }

    void pickFromTrayMenu(int fromBottom) { QVERIFY(m_session.pick(fromBottom)); }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer");
        const QString keyring = KeyringDaemon::start();
        if (!keyring.isEmpty())
            QSKIP(qPrintable(keyring));
        QVERIFY(m_fake.listen());
        m_fake.setQueryJSON(pageInNotion);

        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("today")});
            suite.set(QStringLiteral("notion.apiBase"), m_fake.origin().toString());
            suite.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("notion"));
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase()
    {
        m_session.end();
    }

    void connectPickAndSync()
    {
        const QRect pane = paneRect();
        QVERIFY(pane.isValid());
        const QPoint secretField = centreOf(pane, false, [](NotionSettings& s) { return s.secretField(); });
        const QPoint connectButton = centreOf(pane, false, [](NotionSettings& s) { return s.connectButton(); });
        const QPoint tasksPicker =
            centreOf(pane, true, [](NotionSettings& s) { return s.picker(NotionService::Kind::tasks); });

        pickFromTrayMenu(2);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = X11Tools::settingsWindow(QStringLiteral("Notion"))).isEmpty(), patience);
        QVERIFY2(X11Tools::waitFor([&] { return X11Tools::activeWindow() == window; }, patience),
                 "the settings window never became the active window");
        const QRect frame = screenRect(window);
        keepShot(frame, "notion-settings-before.png");

        clickAt(frame.topLeft() + secretField);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("ntn_e2e_geheim")});
        clickAt(frame.topLeft() + connectButton);
        QTRY_VERIFY_WITH_TIMEOUT(logged({QStringLiteral("GET users/me"), QStringLiteral("Bearer ntn_e2e_geheim")}), patience);
        QTRY_VERIFY_WITH_TIMEOUT(logged({QStringLiteral("POST search")}), patience);
        X11Tools::keepShotAtRest(frame, "notion-settings-after.png");

        // The picker opens its list, which takes the keyboard, once it holds
        // the databases of the search's answer; a click before is clicked
        // again.
        QVERIFY(X11Tools::repeatUntil([&] { clickAt(frame.topLeft() + tasksPicker); }, [] { return X11Tools::keyboardGrabbed(); },
                                      5000));
        xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(logged({QStringLiteral("GET databases/tasks-db")}), patience);
        // The page made in Notion arrives with the first pull.
        QTRY_VERIFY_WITH_TIMEOUT(task(QStringLiteral("Aus Notion angelegt")).has_value(), patience);
        QCOMPARE(task(QStringLiteral("Aus Notion angelegt"))->value(QStringLiteral("notionPageID")).toString(),
                 QStringLiteral("page-9"));
        // Closing the settings window leaves the island free. Escape closes
        // it, and is pressed again should the window miss it.
        QVERIFY(X11Tools::repeatUntil([] { xdotool({QStringLiteral("key"), QStringLiteral("Escape")}); },
                                      [] { return X11Tools::settingsWindow(QStringLiteral("Notion")).isEmpty(); }));

        // The tasks card's add field of "Heute".
        QTRY_VERIFY_WITH_TIMEOUT(X11Tools::settingsWindow(QStringLiteral("Notion")).isEmpty(), patience);
        // "Heute…" is the tray menu's second entry (after "Insel öffnen").
        QVERIFY(m_session.pickFromTop(1));
        QString today;
        QTRY_VERIFY_WITH_TIMEOUT(!(today = windowNamed(QStringLiteral("Heute"))).isEmpty(), patience);
        // Clicked and typed into once it has the keyboard: the click then
        // moves the focus inside the window, in order with the keys.
        QVERIFY(X11Tools::activateForKeys(today));
        clickAt(screenRect(today).topLeft() + QPoint(95, 143));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Offerte an Lea")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(
            logged({QStringLiteral("POST pages"), QStringLiteral("tasks-db"), QStringLiteral("Offerte an Lea")}), patience);
        QTRY_COMPARE_WITH_TIMEOUT(task(QStringLiteral("Offerte an Lea")).value_or(QJsonObject())
                                      .value(QStringLiteral("notionPageID")).toString(),
                                  QStringLiteral("page-1"), patience);
        // Every request carried the secret only in its header.
        for (const QString& line : m_fake.log())
            QVERIFY(line.contains(QStringLiteral("Bearer ntn_e2e_geheim 2022-06-28")));
    }
};

QTEST_MAIN(TestNotionX11)
#include "tst_notion_x11.moc"
