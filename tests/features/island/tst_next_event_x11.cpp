// The real program with an Evolution Data Server calendar on its session
// bus: a meeting starting soon shows on the island's next-event tile, and
// "Beitreten" hands its https link to the desktop's opener.

#include "features/island/island_on_screen.h"
#include "kit/island_navigation.h"
#include "kit/tile_kind.h"
#include "support/eds_session.h"
#include "support/off_screen.h"

#include <QCheckBox>

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

using namespace IslandOnScreen;

namespace {

QByteArray stamp(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

/// The join button: an accent capsule wider than high, of about 24 points.
std::optional<QRect> pill(const QImage& image)
{
    for (const QRect& r : accentAreas(image)) {
        if (r.width() > r.height() * 2 && r.height() >= 18 && r.height() <= 32)
            return r;
    }
    return std::nullopt;
}

} // namespace

class TstNextEventX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QRect screen;
    QTemporaryDir opener;

    QImage grab()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 372, 0, 744, 260).toImage();
    }
    QString opened() const
    {
        QFile f(opener.filePath(QStringLiteral("opened")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool (scripts/install-deps.sh)");
        if (const QString why = EdsSession::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        screen = QGuiApplication::primaryScreen()->geometry();
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(20 * 60);
        // A meeting in four minutes, in a calendar of its own, for the
        // closed island's countdown.
        const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(4 * 60);
        QVERIFY(EdsSession::addSource(QStringLiteral("quellix-soon"), QStringLiteral("Team"), QStringLiteral("#4e9a06"), false,
                                      "BEGIN:VEVENT\nUID:standup\nSUMMARY:Standup\nDTSTART:" + stamp(soon) +
                                          "\nDTEND:" + stamp(soon.addSecs(900)) + "\nEND:VEVENT\n"));
        {
            Defaults suite(programSuite());
            suite.set(QStringLiteral("island.calendars"), QStringList{QStringLiteral("quellix-e2e")});
            suite.sync();
        }
        QVERIFY(EdsSession::addSource(QStringLiteral("quellix-e2e"), QStringLiteral("Arbeit"), QStringLiteral("#3465a4"),
                                      false,
                                      "BEGIN:VEVENT\nUID:soon\nSUMMARY:Kundentermin\nDTSTART:" + stamp(start) +
                                          "\nDTEND:" + stamp(start.addSecs(1800)) +
                                          "\nLOCATION:Online https://firma.zoom.us/j/5550001?pwd=e2e\nEND:VEVENT\n"));
        // The desktop's opener, replaced by a script that notes the address.
        const QString script = opener.filePath(QStringLiteral("xdg-open"));
        QVERIFY(EdsSession::write(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n"));
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program.env.insert(QStringLiteral("PATH"), opener.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        program.env.remove(QStringLiteral("BROWSER"));
        program.env.remove(QStringLiteral("DEFAULT_BROWSER"));
        {
            Defaults suite(programSuite());
            suite.set(QStringLiteral("tiles.on"), Tiles::rawValues(TileSet{TileKind::nextEvent}));
            suite.sync();
        }
        QVERIFY(program.start());
    }
    void cleanupTestCase() { program.stop(); }

    void joinOpensTheMeetingLink()
    {
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 280);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        pointTo(screen.center().x(), 0);
        // Opening shows the tile, which loads the calendar; the store starts
        // on the bus at that first request.
        std::optional<QRect> button;
        QVERIFY2(QTest::qWaitFor([&] { return (button = pill(grab())).has_value(); }, 30'000),
                 "no join button on the open island");
        pointTo(screen.center().x(), 18);
        const QImage page = settled([this] { return grab(); });
        keep(page, "next_event.png");
        const QList<QRect> cards = TilePages::cards(page);
        QVERIFY2(!cards.isEmpty(), qPrintable(TilePages::describe(cards)));
        TilePages::reference(page.copy(cards.at(0)), "next_event_join.png");
        // Title and time lines: light text above the button.
        int light = 0;
        for (int y = std::max(0, button->top() - 80); y < button->top(); ++y)
            for (int x = button->left(); x < button->left() + 100 && x < page.width(); ++x)
                light += QColor(page.pixel(x, y)).lightness() > 180 ? 1 : 0;
        QVERIFY2(light > 40, "no title above the join button");

        clickAt(pill(page)->center() + QPoint(screen.center().x() - 372, 0));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringLiteral("https://firma.zoom.us/j/5550001?pwd=e2e"), patience);
        QVERIFY(program.app.state() == QProcess::Running);
    }

    // A meeting within five minutes shows beside the closed island without
    // the next-event tile: the video symbol left, the time until it right. A
    // click on the closed island opens Today; the island pane's countdown
    // switch takes the wing away.
    void soonMeetingCountsDownBesideTheClosedIsland()
    {
        program.stop();
        program.modules << QStringLiteral("today");
        program.env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("island"));
        {
            Defaults suite(programSuite());
            onlyTiles(suite, {QStringLiteral("clock")});
            suite.remove(QStringLiteral("island.calendars"));
            IslandNavigation navigation;
            navigation.order = {QStringLiteral("home"), QStringLiteral("today")};
            navigation.showsDate = false;
            suite.set(QStringLiteral("island.navigation"), navigation.toData());
            suite.sync();
        }
        QVERIFY(program.start());
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 280);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        pointTo(screen.center().x(), 800);
        const QRect leftWing(372 - 176, 0, 92, 24), rightWing(372 + 84, 0, 92, 24);
        const QColor accent = IslandPalette::notch().accent;
        // The calendar is read a few seconds after the start.
        QVERIFY2(QTest::qWaitFor([&] { return pixelsNear(grab(), leftWing, accent) > 20; }, 30'000),
                 "no meeting symbol beside the closed island");
        const QImage wings = settled([this] { return grab(); });
        keep(wings, "meeting_wings.png");
        int light = 0;
        for (int y = rightWing.top(); y <= rightWing.bottom(); ++y)
            for (int x = rightWing.left(); x <= rightWing.right(); ++x)
                light += QColor(wings.pixel(x, y)).lightness() > 180 ? 1 : 0;
        QVERIFY2(light > 15, "no countdown beside the closed island");

        // The click opens Today, the second page, not the page last shown.
        clickAt(QPoint(screen.center().x(), 10));
        const auto openShown = [this] { return QColor(grab().pixel(660, 150)).lightness() < 100; };
        QTRY_VERIFY_WITH_TIMEOUT(openShown(), patience);
        // The tabs fade in with the content; the page is told once all rests.
        QTRY_VERIFY_WITH_TIMEOUT(!TilePages::tabCentres(grab()).isEmpty(), patience);
        const QImage today = settled([this] { return grab(); });
        keep(today, "meeting_today.png");
        QCOMPARE(TilePages::selectedTab(today), 1);

        // The gear at the band's right end opens the settings at the island
        // page; the switch is where the same page puts it.
        int gear = -1;
        for (int x = 372 + 316; x > 372 + 200 && gear < 0; --x)
            for (int y = 6; y < 26 && gear < 0; ++y)
                if (QColor(today.pixel(x, y)).lightness() > 150)
                    gear = x - 6;
        QVERIFY2(gear > 0, "no settings button on the open island");
        clickAt(QPoint(screen.center().x() - 372 + gear, 16));
        QString window;
        const bool settingsShown =
            X11Tools::waitFor([&] { return !(window = X11Tools::windowsNamed(X11Tools::settingsTitle(QStringLiteral("Insel"))).value(0)).isEmpty(); });
        if (!settingsShown) {
            keep(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "meeting_no_settings.png");
            qInfo("gear at %d; windows: %s", gear,
                  qPrintable(X11Tools::run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                      QStringLiteral("--name"), QStringLiteral(".")})));
        }
        QVERIFY(settingsShown);
        const QRect frame = X11Tools::screenRect(window);
        settled([&] { return X11Tools::grabScreen(frame); });
        const OffScreen::SettingsWindow layout(SettingsPage::island, {Module::island, Module::agent, Module::today});
        auto* countdown = layout.withText<QCheckBox>(QStringLiteral("Countdown 5 Minuten vor einem Termin"));
        QVERIFY(countdown && countdown->isChecked());
        // The page takes each notch in turn; it has scrolled once its picture rests.
        const int notches = layout.wheelUntilShown(countdown);
        for (int i = 0; i < notches; ++i) {
            X11Tools::xdotool({QStringLiteral("mousemove"), QString::number(frame.center().x()),
                               QString::number(frame.center().y())});
            X11Tools::xdotool({QStringLiteral("click"), QStringLiteral("5")});
        }
        settled([&] { return X11Tools::grabScreen(frame); });
        clickAt(frame.topLeft() + layout.nearLeft(countdown, 8));
        // Once the island is closed again, nothing beside it tells of the meeting.
        pointTo(screen.center().x(), 800);
        QVERIFY(QTest::qWaitFor([&] { return isBackdrop(grab().pixel(372, 40)); }, patience));
        const QImage off = settled([this] { return grab(); });
        keep(off, "meeting_switched_off.png");
        QVERIFY2(pixelsNear(off, leftWing, accent) == 0, "the countdown stays after the switch was turned off");
        QVERIFY(program.app.state() == QProcess::Running);
    }
};

QTEST_MAIN(TstNextEventX11)
#include "tst_next_event_x11.moc"
