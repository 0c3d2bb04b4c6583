// The tray icon as a user sees it on an XEmbed panel (tint2 under Xvfb): the
// glyph stands out on a dark panel and, when the desktop's colour scheme
// says light, on a light one.

#include "set_up_user.h"
#include "tray_session.h"
#include "support/notifier_watcher.h"
#include "features/island/island_on_screen.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QScopeGuard>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

/// The desktop portal's Settings interface, answering the colour scheme.
class SchemePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (nameSpace != u"org.freedesktop.appearance" || key != u"color-scheme") {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

namespace {

/// Pixels of the top strip whose lightness lies on the far side from the panel.
int contrastingPixels(const QImage& strip, bool lightPanel)
{
    int n = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const int lightness = QColor(strip.pixel(x, y)).lightness();
            n += lightPanel ? lightness < 90 : lightness > 170;
        }
    }
    return n;
}

/// The first of `now` that `before` lacks; empty when none.
QString newWindow(const QStringList& now, const QStringList& before)
{
    for (const QString& w : now) {
        if (!before.contains(w))
            return w;
    }
    return {};
}

/// Where an X window stands on the screen, as xdotool reads it.
QRect windowGeometry(const QString& window)
{
    const QString out = X11Tools::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(out);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

} // namespace

class TestTrayIcon final : public QObject {
    Q_OBJECT

    SchemePortal m_portal;
    QTemporaryDir m_scratch;

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        if (QStandardPaths::findExecutable(QStringLiteral("tint2")).isEmpty())
            QSKIP("tint2 (an XEmbed panel) is not installed");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_portal,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        setUpUser({}); // nothing switched on: only the tray icon shows
    }

    void glyphStandsOutOnThePanel_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("lightPanel");
        QTest::newRow("dark panel") << QStringLiteral("#1f1f1f") << 0u << false;
        QTest::newRow("light panel, light scheme") << QStringLiteral("#f0f0f0") << 2u << true;
    }

    void glyphStandsOutOnThePanel()
    {
        QFETCH(QString, panel);
        QFETCH(uint, scheme);
        QFETCH(bool, lightPanel);
        m_portal.scheme = scheme;
        const QString config = m_scratch.filePath(QStringLiteral("tint2rc"));
        QFile rc(config);
        QVERIFY(rc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rc.write(QStringLiteral("rounded = 0\nborder_width = 0\nbackground_color = %1 100\nborder_color = #000000 0\n"
                                "panel_items = S\npanel_size = 100% 32\npanel_position = top center horizontal\n"
                                "panel_background_id = 1\nsystray_padding = 4 2 6\nsystray_icon_size = 24\n")
                     .arg(panel)
                     .toUtf8());
        rc.close();

        QProcess tint2;
        tint2.start(QStringLiteral("tint2"), {QStringLiteral("-c"), config});
        QVERIFY(tint2.waitForStarted());
        // A loaded machine can take a while to start the panel.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 30'000);
        QScreen* screen = QGuiApplication::primaryScreen();
        const auto strip = [screen] { return screen->grabWindow(0, 0, 0, screen->size().width(), 32).toImage(); };
        QTRY_VERIFY_WITH_TIMEOUT(QColor(strip().pixel(screen->size().width() / 2, 16)) == QColor(panel), 30'000);
        QCOMPARE(contrastingPixels(strip(), lightPanel), 0);

        QProcess app;
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {});
        QVERIFY(app.waitForStarted());
        // Generous: a loaded machine takes its time to dock an icon.
        const bool shown = QTest::qWaitFor([&] { return contrastingPixels(strip(), lightPanel) >= 20; }, 30'000);
        if (!shown) {
            const QString seen = QStringLiteral("glyph pixels: %1 light, %2 dark; quellix %3: %4")
                                     .arg(contrastingPixels(strip(), false))
                                     .arg(contrastingPixels(strip(), true))
                                     .arg(app.state() == QProcess::Running ? "running" : "ended")
                                     .arg(QString::fromLocal8Bit(app.readAllStandardError().right(600)));
            app.kill();
            tint2.kill();
            app.waitForFinished();
            tint2.waitForFinished();
            QFAIL(qPrintable(seen));
        }
        if (const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS"); !folder.isEmpty())
            strip().save(QDir(folder).filePath(QStringLiteral("tray-%1.png").arg(lightPanel ? "light" : "dark")));

        app.terminate();
        QVERIFY(app.waitForFinished(10'000));
        tint2.terminate();
        QVERIFY(tint2.waitForFinished(10'000));
    }

    // swaybar has no tray menus: a right click asks the item for its menu.
    // The menu it exports is the full one from the start, before any
    // host said AboutToShow.
    void aHostWithoutMenusAsksForTheMenu()
    {
        if (const QString missing = X11Tools::missingForX11({"xdotool"}); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        setUpUser({QStringLiteral("island")});
        NotifierWatcher watcher;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        const auto unregister = qScopeGuard([&bus] { bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")); });
        const auto windows = [] {
            return X11Tools::run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--classname"), QStringLiteral("quellix")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.registered.isEmpty(), patience);
        // Stopped however the checks end.
        const auto end = qScopeGuard([&app] {
            app.terminate();
            if (!app.waitForFinished(10'000))
                app.kill();
        });
        const QString item = watcher.registered.constFirst();

        QDBusMessage layout = QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                                                             QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList{QStringLiteral("label")};
        const QDBusMessage reply = bus.call(layout, QDBus::Block, 10'000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QStringList labels;
        NotifierWatcher::walk(qvariant_cast<QDBusArgument>(reply.arguments().value(1)),
                              [&](int, const QString& label) { labels << label; });
        QVERIFY2(labels.contains(QStringLiteral("Insel öffnen")), qPrintable(labels.join(QLatin1Char('|'))));

        // The menu opens where the host was clicked, though the X pointer
        // stands elsewhere (under XWayland it is wherever X last saw it).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        X11Tools::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(screen.right() - 5),
                                                  QString::number(screen.bottom() - 5)});
        const QPoint click(screen.left() + 40, screen.top() + 60);
        const QStringList before = windows();
        QDBusMessage context = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                              QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ContextMenu"));
        context << click.x() << click.y();
        QCOMPARE(bus.call(context, QDBus::Block, 10'000).type(), QDBusMessage::ReplyMessage);
        QString menu;
        QTRY_VERIFY_WITH_TIMEOUT(!(menu = newWindow(windows(), before)).isEmpty(), patience);
        const QRect opened = windowGeometry(menu);
        QVERIFY2(opened.adjusted(-2, -2, 2, 2).contains(click),
                 qPrintable(QStringLiteral("asked at %1,%2, the menu opened at %3,%4 %5x%6")
                                .arg(click.x()).arg(click.y()).arg(opened.x()).arg(opened.y())
                                .arg(opened.width()).arg(opened.height())));
        setUpUser({});
    }

    void leftClickTogglesTheIsland()
    {
        if (const QString missing = X11Tools::missingForX11({"xdotool", "xwininfo", "trayer", "xsetroot"}); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        setUpUser({QStringLiteral("island")});
        // A light desktop, where the open island shows black.
        X11Tools::run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#FF8000")});
        TraySession session;
        QVERIFY(session.start(QProcessEnvironment::systemEnvironment()));
        const IslandOnScreen::TilePages island{QGuiApplication::primaryScreen()->geometry()};
        // Generous: under the sanitizers on a loaded machine the island
        // takes seconds to show its change.
        QTRY_VERIFY_WITH_TIMEOUT(!island.openShown(), patience);
        QVERIFY2(session.clickIcon([&] { return island.openShown(); }), "a click on the icon did not open the island");
        QVERIFY2(session.clickIcon([&] { return !island.openShown(); }), "a click on the icon did not close the island");
        session.end();
        setUpUser({});
    }
};

QTEST_MAIN(TestTrayIcon)
#include "tst_tray_icon.moc"
