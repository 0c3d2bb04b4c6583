// The real program with a media player on its session bus: hovering opens
// the island, its first page shows what plays, and a click on the tile's
// play/pause button pauses the player. Once with a stand-in player that
// records the calls, once with mpv playing a song whose synced lyrics come
// from a local lyrics server, checked with playerctl.

#include "features/island/island_on_screen.h"
#include "support/fake_media_player.h"
#include "support/local_http_server.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QStandardPaths>

using namespace IslandOnScreen;

namespace {

/// The title: a row of full blocks, which draws as one bar of text colour.
const QString blockTitle = QString(10, QChar(0x2588));

/// Where, in the open island's card row, a horizontal run of light pixels
/// at least `length` long begins (the light window below does not count).
std::optional<QPoint> lightRun(const QImage& image, int length)
{
    for (int y = 40; y < 160; ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = QColor(image.pixel(x, y)).lightness() > 200 ? run + 1 : 0;
            if (run >= length)
                return QPoint(x - run + 1, y);
        }
    }
    return std::nullopt;
}

/// The lyric line: a short bar of accent-coloured text (the lyric is a row
/// of blocks), unlike the round button and the thin progress bar.
std::optional<QRect> lyricLine(const QImage& image)
{
    for (const QRect& r : accentAreas(image)) {
        if (r.width() >= 30 && r.height() >= 6 && r.height() <= 16)
            return r;
    }
    return std::nullopt;
}

/// A picture of the open island: kept like any picture, and written to
/// tests/data/nowplaying as `file` when QUELLIX_UPDATE_REFERENCE=1.
void reference(const QImage& page, const char* name, const char* file)
{
    keep(page, name);
    if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
        page.save(QStringLiteral(QUELLIX_TEST_DATA "/nowplaying/") + QLatin1String(file));
}

/// The mpv plugin that puts it on the bus, or empty.
QString mprisPlugin()
{
    for (const char* path : {"/usr/lib/mpv-mpris/mpris.so", "/etc/mpv/scripts/mpris.so"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

QString playerctl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=mpv")} + args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

/// The prominent round button: an accent-filled box of about 32 points.
std::optional<QRect> roundButton(const QImage& image)
{
    for (const QRect& r : accentAreas(image)) {
        if (r.width() >= 26 && r.width() <= 34 && r.height() >= 26 && r.height() <= 34)
            return r;
    }
    return std::nullopt;
}

} // namespace

class TstNowPlayingX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QRect screen;
    std::unique_ptr<FakeMediaPlayer> player;

    bool openShown() { return QColor(grab().pixel(372, 150)).lightness() < 100; }
    QImage grab()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 372, 0, 744, 260).toImage();
    }
    /// Callers have seen the picture they wait for begin (the island open,
    /// a line drawn, a tab chosen): it comes to rest from there.
    QImage settledGrab()
    {
        return settled([this] { return grab(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool (scripts/install-deps.sh)");
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus");
        screen = QGuiApplication::primaryScreen()->geometry();
    }
    void cleanup() { program.stop(); }

    void tileShowsTrackAndPausesThePlayer()
    {
        player = std::make_unique<FakeMediaPlayer>(QStringLiteral("testplayer"));
        player->play(FakeMediaPlayer::track(blockTitle, QStringList{QStringLiteral("Band")}, QStringLiteral("Platte"), 240),
                     QStringLiteral("Playing"), 30);
        QVERIFY(player->appear());
        QVERIFY(program.start());
        Backdrop backdrop;
        QVERIFY(openOver(backdrop, screen, [this] { return openShown(); }));

        const QImage page = settledGrab();
        reference(page, "now_playing.png", "island_now_playing.png");
        // The title, right of the cover, above the round play/pause button.
        const auto title = lightRun(page, 60);
        QVERIFY2(title, "no title on the open island");
        const auto button = roundButton(page);
        QVERIFY2(button, "no play/pause button on the open island");
        QVERIFY(button->top() > title->y());
        QVERIFY(std::abs(button->left() - title->x()) < 60);

        clickAt(button->center() + QPoint(screen.center().x() - 372, 0));
        QTRY_VERIFY_WITH_TIMEOUT(player->calls.contains(QStringLiteral("PlayPause")), patience);
        QCOMPARE(player->statusValue, QStringLiteral("Paused"));
        // The button now offers to play again (its symbol changed).
        QTRY_VERIFY_WITH_TIMEOUT(grab() != page, patience);
        QVERIFY(program.app.state() == QProcess::Running);

        // The player quits: the tile says nothing plays.
        keep(grab(), "now_playing_paused.png");
        player.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!lightRun(grab(), 60), patience);
        const QImage none = settledGrab();
        reference(none, "now_playing_none.png", "island_now_playing_none.png");
    }

    void mpvWithSyncedLyrics()
    {
        for (const char* tool : {"mpv", "playerctl", "ffmpeg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("needs mpv, mpv-mpris, playerctl and ffmpeg (scripts/install-deps.sh)");
        const QString plugin = mprisPlugin();
        if (plugin.isEmpty())
            QSKIP("needs mpv-mpris (scripts/install-deps.sh)");
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.ogg"));
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:duration=240"), QStringLiteral("-metadata"),
                                    QString(QStringLiteral("title=") + blockTitle), QStringLiteral("-metadata"),
                                    QStringLiteral("artist=Band"), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                    song}),
                 0);
        // The whole song has one lyric line: a shorter row of blocks.
        LocalHttpServer lyrics;
        QJsonObject answer{{QStringLiteral("trackName"), blockTitle},
                           {QStringLiteral("artistName"), QStringLiteral("Band")},
                           {QStringLiteral("duration"), 240},
                           {QStringLiteral("instrumental"), false},
                           {QStringLiteral("syncedLyrics"), QString(QStringLiteral("[00:00.00] ") + QString(6, QChar(0x2588))
                                                                        + QStringLiteral("\n[03:59.00] Ende"))}};
        lyrics.set(QStringLiteral("/api/get"), {200, QJsonDocument(answer).toJson(QJsonDocument::Compact)});

        QProcess mpv;
        mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QString(QStringLiteral("--script=") + plugin),
                                          QStringLiteral("--ao=null"), QStringLiteral("--vo=null"),
                                          QStringLiteral("--no-terminal"), song});
        QVERIFY(mpv.waitForStarted());
        const auto quit = qScopeGuard([&] {
            mpv.kill();
            mpv.waitForFinished(3000);
        });
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), patience);

        {
            Defaults suite(programSuite());
            suite.set(QStringLiteral("music.lyrics"), true);
            suite.sync();
        }
        program.env.insert(QStringLiteral("APP_LRCLIB_URL"), lyrics.base().toString());
        QVERIFY(program.start());
        Backdrop backdrop;
        QVERIFY(openOver(backdrop, screen, [this] { return openShown(); }));

        // The title, and between it and the buttons the lyric line once the
        // lyrics are in.
        QTRY_VERIFY_WITH_TIMEOUT(lyricLine(grab()), patience);
        QVERIFY(lyrics.requests.join().contains("/api/get"));
        const QImage page = settledGrab();
        reference(page, "now_playing_lyrics.png", "island_now_playing_lyrics.png");
        const auto title = lightRun(page, 60);
        QVERIFY2(title, "no title on the open island");
        const auto button = roundButton(page);
        QVERIFY2(button, "no play/pause button on the open island");
        const auto lyric = lyricLine(page);
        QVERIFY2(lyric && lyric->top() > title->y() && lyric->bottom() < button->top(),
                 "the lyric line is not between the title and the buttons");
        clickAt(button->center() + QPoint(screen.center().x() - 372, 0));
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), patience);
        QVERIFY(program.app.state() == QProcess::Running);
    }

    // Music that plays shows beside the closed island as the pointer comes
    // near (the cover left, the equalizer in its colour right), also
    // without the music tile; a click on the closed island opens the page
    // with the tiles of "Start".
    void musicWingsAndTheirPage()
    {
        QTemporaryDir dir;
        const QColor red(200, 40, 40);
        QImage art(40, 40, QImage::Format_RGB32);
        art.fill(red);
        const QString cover = dir.filePath(QStringLiteral("cover.png"));
        QVERIFY(art.save(cover));
        player = std::make_unique<FakeMediaPlayer>(QStringLiteral("wings"));
        player->play(FakeMediaPlayer::track(QStringLiteral("Lied"), QStringList{QStringLiteral("Band")}, QStringLiteral("Platte"),
                                            240, QUrl::fromLocalFile(cover).toString()));
        QVERIFY(player->appear());
        program.islandLog = true;
        QVERIFY(startWithTiles(program, {QStringLiteral("clock"), QStringLiteral("system")}));
        Backdrop backdrop;
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 280);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));

        // Another page first, so the click below has to choose "Start".
        QVERIFY(openOver(backdrop, screen, [this] { return openShown(); }));
        QImage open = settledGrab();
        const QList<int> tabs = TilePages::tabCentres(open);
        QVERIFY2(tabs.size() >= 2, "no page tabs");
        QCOMPARE(TilePages::selectedTab(open), 0);
        clickAt(QPoint(screen.center().x() - 372 + tabs.at(1), 16));
        QTRY_COMPARE_WITH_TIMEOUT(TilePages::selectedTab(settledGrab()), 1, patience);
        const qsizetype beforeLeave = program.log.size();
        pointTo(screen.center().x(), 800);
        QTRY_VERIFY_WITH_TIMEOUT(!openShown(), patience);

        // Nothing beside the resting pill: the island closed, and it says
        // what its closed face draws, the picture of which is then at rest.
        const QRect leftWing(372 - 176, 0, 92, 24), rightWing(372 + 84, 0, 92, 24);
        QVERIFY2(!program.lineAfter(beforeLeave, QStringLiteral("island: closing")).isEmpty(),
                 "awaited the island's word that it closes");
        const QImage resting = settledGrab();
        const QString draws = program.lastLine(QStringLiteral("closed island draws: "));
        QVERIFY2(draws.endsWith(QStringLiteral("closed island draws: nothing beside the notch")), qPrintable(draws));
        QCOMPARE(pixelsNear(resting, leftWing, red), 0);
        // ... until the pointer rests on it.
        const qsizetype beforeRest = program.log.size();
        pointTo(screen.center().x(), 15);
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(), leftWing, red) > 100, patience);
        // The bars move: pictures agree only where they are not.
        QImage wings;
        const bool equalizer = QTest::qWaitFor([&] { return pixelsNear(wings = grab(), rightWing, red) > 10; }, patience);
        keep(wings, "music_wings.png");
        QVERIFY2(equalizer, "no equalizer in the cover's colour");
        QVERIFY(!openShown());

        // The click opens it; resting there below the top edge began no
        // dwell that would have opened it before.
        clickAt(QPoint(screen.center().x(), 15));
        QTRY_VERIFY_WITH_TIMEOUT(openShown(), patience);
        QVERIFY2(program.openedWithoutDwell(beforeRest), qPrintable(program.log.mid(beforeRest)));
        QTRY_COMPARE_WITH_TIMEOUT(TilePages::selectedTab(settledGrab()), 0, patience);
        keep(grab(), "music_wings_home.png");
    }
};

QTEST_MAIN(TstNowPlayingX11)
#include "tst_now_playing_x11.moc"
