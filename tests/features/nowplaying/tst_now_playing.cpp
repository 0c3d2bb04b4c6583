// The now-playing service and its tile against players on a private session
// bus, with lyrics from a local server.

#include "core/http.h"
#include "core/prefs.h"
#include "features/nowplaying/views/now_playing_tile.h"
#include "features/nowplaying/now_playing.h"
#include "platform/freedesktop/mpris_players.h"
#include "support/fake_media_player.h"
#include "support/local_http_server.h"
#include "support/patience.h"
#include "ui/content_style.h"
#include "ui/island_icon_button.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString lrc(const QString& text) { return QStringLiteral(R"({"syncedLyrics":"[00:01]%1\n[00:20]"})").arg(text); }

} // namespace

class TstNowPlaying final : public QObject {
    Q_OBJECT
private:
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::unique_ptr<MprisPlayers> players;
    std::unique_ptr<NowPlaying> music;

    void advance(double seconds) { clock = clock.addMSecs(qint64(seconds * 1000)); }

    /// Waits until the players have reported a state of `player` that
    /// `matches`: the service has taken that report in by then (it listens
    /// before the spy does).
    static bool heard(QSignalSpy& reports, const QString& player, const std::function<bool(const PlayerReport&)>& matches)
    {
        qsizetype seen = 0;
        return QTest::qWaitFor(
            [&] {
                for (; seen < reports.size(); ++seen) {
                    const auto report = reports.at(seen).at(0).value<PlayerReport>();
                    if (report.player == player && matches(report))
                        return true;
                }
                return false;
            },
            patience);
    }

    /// A request of the test's own to the server behind whatever the service
    /// sent before, answered after the same delay as the slowest answer: an
    /// answer still due to the service has gone out by then. The count of the
    /// service's requests the server saw, or -1 when no answer came.
    static qsizetype askedBehind(LocalHttpServer& server)
    {
        bool back = false;
        Http::Request request;
        request.url = server.url(QStringLiteral("/barrier?track_name=Langsam"));
        const Http::Call call = Http::send(request, nullptr, [&back](const Http::Reply&) { back = true; });
        if (!QTest::qWaitFor([&back] { return back; }, 30'000))
            return -1;
        return std::count_if(server.requests.begin(), server.requests.end(),
                             [](const QByteArray& head) { return !head.startsWith("GET /barrier"); });
    }

private Q_SLOTS:
    void init()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus");
        Prefs::shared().setLyricsEnabled(false);
        players = std::make_unique<MprisPlayers>(QDBusConnection::sessionBus());
        music = std::make_unique<NowPlaying>(*players, Prefs::shared(), [this] { return clock; });
        music->start();
    }
    void cleanup()
    {
        music.reset();
        players.reset();
    }

    void followsThePlayerThatPlays()
    {
        FakeMediaPlayer a(QStringLiteral("a"), QStringLiteral("Alpha"));
        FakeMediaPlayer b(QStringLiteral("b"), QStringLiteral("Beta"));
        a.play(FakeMediaPlayer::track(QStringLiteral("Eins"), QStringList{QStringLiteral("A")}, QStringLiteral("X"), 200));
        QVERIFY(a.appear());
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Eins"), patience);
        QCOMPARE(music->playerName(), QStringLiteral("Alpha"));
        QVERIFY(music->isPlaying());
        QCOMPARE(music->duration(), 200.0);

        // An idle player does not take over from one that plays ...
        QSignalSpy reports(players.get(), &MediaPlayers::reported);
        QVERIFY(b.appear());
        b.play(FakeMediaPlayer::track(QStringLiteral("Zwei"), QStringList{QStringLiteral("B")}, QString(), 100),
               QStringLiteral("Paused"));
        QVERIFY2(heard(reports, b.busName(),
                       [](const PlayerReport& r) { return r.title == QStringLiteral("Zwei") && r.state == QStringLiteral("Paused"); }),
                 "the paused player's track was never reported");
        QCOMPARE(music->title(), QStringLiteral("Eins"));
        // ... one that starts playing does; "Stopped" from the other is ignored.
        b.setStatus(QStringLiteral("Playing"));
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Zwei"), patience);
        QCOMPARE(music->player(), b.busName());
        a.setStatus(QStringLiteral("Stopped"));
        QVERIFY2(heard(reports, a.busName(), [](const PlayerReport& r) { return r.state == QStringLiteral("Stopped"); }),
                 "the other player's stop was never reported");
        QVERIFY(music->hasTrack());

        // The shown player quitting clears the track; so does its "Stopped".
        b.quit();
        QTRY_VERIFY_WITH_TIMEOUT(!music->hasTrack(), patience);
        a.play(FakeMediaPlayer::track(QStringLiteral("Drei"), QStringList(), QString(), 0), QStringLiteral("Paused"));
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Drei"), patience);
        QVERIFY(!music->isPlaying());
        a.setStatus(QStringLiteral("Stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(!music->hasTrack(), patience);
        QCOMPARE(music->duration(), 0.0);
    }

    void interpolatesThePosition()
    {
        FakeMediaPlayer p(QStringLiteral("p"));
        p.play(FakeMediaPlayer::track(QStringLiteral("Lang"), QStringList(), QString(), 60), QStringLiteral("Playing"), 10);
        QVERIFY(p.appear());
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Lang"), patience);
        QCOMPARE(music->currentPosition(clock), 10.0);
        QCOMPARE(music->currentPosition(clock.addSecs(5)), 15.0);
        QCOMPARE(music->currentPosition(clock.addSecs(500)), 60.0); // never past the end

        // Pausing through the tile's call freezes the position at once.
        advance(5);
        p.positionValue = 15'000'000; // where the player itself is by now
        music->playPause();
        QTRY_VERIFY_WITH_TIMEOUT(!music->isPlaying(), patience);
        QCOMPARE(p.calls, QStringList{QStringLiteral("PlayPause")});
        QCOMPARE(music->currentPosition(clock.addSecs(30)), 15.0);

        // A new track whose player gives no position starts at 0, not where
        // the previous one was.
        p.positionFails = true;
        p.play(FakeMediaPlayer::track(QStringLiteral("Neu"), QStringList(), QString(), 0), QStringLiteral("Playing"));
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Neu"), patience);
        QCOMPARE(music->currentPosition(clock), 0.0);
        QCOMPARE(music->currentPosition(clock.addSecs(1000)), 1000.0); // no length: no limit
    }

    void oddPeersAreTamed()
    {
        FakeMediaPlayer p(QStringLiteral("odd"));
        QVERIFY(p.appear());
        QSignalSpy reports(players.get(), &MediaPlayers::reported);
        // The artist as a plain string, a title with a control character and
        // of many thousand characters.
        const QString title = QStringLiteral("A\u202Eb") + QString(5000, QLatin1Char('x'));
        QVariantMap meta = FakeMediaPlayer::track(title, QStringLiteral("Solo"), QString(), 10);
        // A flood of changes makes a handful of reports.
        for (int i = 0; i < 300; ++i)
            p.play(meta);
        QTRY_COMPARE_WITH_TIMEOUT(music->artist(), QStringLiteral("Solo"), patience);
        // One change after the flood: once it is reported, every report of
        // the flood has come.
        meta = FakeMediaPlayer::track(title, QStringLiteral("Ende"), QString(), 10);
        p.play(meta);
        QVERIFY2(heard(reports, p.busName(), [](const PlayerReport& r) { return r.artist == QStringLiteral("Ende"); }),
                 "the change after the flood was never reported");
        QCOMPARE(music->artist(), QStringLiteral("Ende"));
        QVERIFY2(reports.count() < 20, qPrintable(QString::number(reports.count())));
        QVERIFY(music->title().size() < 400);
        QVERIFY(!music->title().contains(QChar(0x202E)));
        QVERIFY(music->title().startsWith(QStringLiteral("A")));
    }

    void loadsLyricsOfTheShownTrack()
    {
        LocalHttpServer server;
        server.handler = [](const QUrl& url) {
            const QString track = QUrlQuery(url).queryItemValue(QStringLiteral("track_name"));
            if (track == QLatin1String("Langsam"))
                return LocalHttpServer::Answer{200, lrc(QStringLiteral("zu spät")).toUtf8(), {}, 400};
            if (track == QLatin1String("Ohne"))
                return LocalHttpServer::Answer{404, QByteArrayLiteral(R"({"message":"not found"})")};
            return LocalHttpServer::Answer{200, lrc(track).toUtf8()};
        };
        music->setLyricsBase(server.base());
        Prefs::shared().setLyricsEnabled(true);
        FakeMediaPlayer p(QStringLiteral("l"));
        p.play(FakeMediaPlayer::track(QStringLiteral("Lied"), QStringList{QStringLiteral("Band")}, QStringLiteral("Platte"), 212.5));
        QVERIFY(p.appear());
        QTRY_VERIFY_WITH_TIMEOUT(music->lyrics().has_value(), patience);
        QCOMPARE(music->currentLyric(clock), std::optional<QString>()); // before the first line
        QCOMPARE(music->currentLyric(clock.addSecs(2)), std::optional<QString>(QStringLiteral("Lied")));
        QCOMPARE(music->currentLyric(clock.addSecs(25)), std::optional<QString>(QStringLiteral("\u266A")));
        const QByteArray request = server.requests.last();
        QVERIFY(request.contains("duration=213"));
        QVERIFY(request.contains("album_name=Platte"));
        QVERIFY(request.contains("User-Agent: Quellix/1.0 ("));

        // An answer for the previous track that arrives late is dropped.
        p.play(FakeMediaPlayer::track(QStringLiteral("Langsam"), QStringList(), QString(), 0));
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Langsam"), patience);
        QVERIFY(!music->lyrics());
        p.play(FakeMediaPlayer::track(QStringLiteral("Ohne"), QStringList(), QString(), 0));
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Ohne"), patience);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 3, patience);
        QCOMPARE(askedBehind(server), 3);
        QVERIFY(!music->lyrics());

        // Switched off: nothing is asked for.
        Prefs::shared().setLyricsEnabled(false);
        p.play(FakeMediaPlayer::track(QStringLiteral("Still"), QStringList(), QString(), 0));
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Still"), patience);
        QCOMPARE(askedBehind(server), 3);
    }

    void coverOnlyFromSafePlaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("local file") << "file" << true;
        QTest::newRow("plain http") << "http" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("not an image") << "text" << false;
    }
    void coverOnlyFromSafePlaces()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(QColor(200, 0, 0));
        for (int x = 20; x < 40; ++x)
            for (int y = 0; y < 20; ++y)
                image.setPixel(x, y, qRgb(0, 0, 100));
        const QString png = dir.filePath(QStringLiteral("cover.png"));
        QVERIFY(image.save(png));
        QFile text(dir.filePath(QStringLiteral("cover.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no picture");
        text.close();
        const QString url = kind == QLatin1String("file")     ? QUrl::fromLocalFile(png).toString()
                            : kind == QLatin1String("http")   ? QStringLiteral("http://127.0.0.1:1/cover.png")
                            : kind == QLatin1String("folder") ? QUrl::fromLocalFile(dir.path()).toString()
                                                              : QUrl::fromLocalFile(text.fileName()).toString();
        FakeMediaPlayer p(QStringLiteral("c"));
        p.play(FakeMediaPlayer::track(QStringLiteral("Bild"), QStringList(), QString(), 0, url));
        QVERIFY(p.appear());
        QTRY_COMPARE_WITH_TIMEOUT(music->title(), QStringLiteral("Bild"), patience);
        if (shown) {
            QTRY_VERIFY_WITH_TIMEOUT(!music->cover().isNull(), patience);
            QCOMPARE(*music->coverColor(), QColor(100, 0, 50));
        } else {
            // The cover is refused at once or decoded on the pool: once the
            // pool is idle and what it sent back is delivered, it has been judged.
            QVERIFY2(QThreadPool::globalInstance()->waitForDone(30'000), "a cover was still being decoded");
            QCoreApplication::sendPostedEvents();
            QVERIFY(music->cover().isNull());
            QVERIFY(!music->coverColor());
        }
    }

    void tileShowsAndControlsTheTrack()
    {
        NowPlayingTile tile(*music);
        tile.show();
        QVERIFY(tile.findChild<QLabel*>(QStringLiteral("idle"))->isVisible());
        FakeMediaPlayer p(QStringLiteral("t"), QStringLiteral("Spieler"));
        p.play(FakeMediaPlayer::track(QStringLiteral("Titel"), QStringList(), QString(), 90), QStringLiteral("Playing"), 30);
        QVERIFY(p.appear());
        auto* title = tile.findChild<QLabel*>(QStringLiteral("title"));
        QTRY_VERIFY_WITH_TIMEOUT(title->isVisible(), patience);
        QCOMPARE(title->text(), QStringLiteral("Titel"));
        // Neither artist nor album: the player's own name.
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("subtitle"))->text(), QStringLiteral("Spieler"));
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("elapsed"))->text(), QStringLiteral("0:30"));
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("remaining"))->text(), QStringLiteral("-1:00"));
        QVERIFY(!tile.findChild<QLabel*>(QStringLiteral("lyric"))->isVisible());
        auto* button = tile.findChild<IslandIconButton*>(QStringLiteral("playPause"));
        QCOMPARE(button->symbol(), QStringLiteral("pause.fill"));
        QCOMPARE(button->label(), QStringLiteral("Pause"));
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(button->symbol(), QStringLiteral("play.fill"), patience);
        QCOMPARE(button->label(), QStringLiteral("Wiedergabe"));
        tile.findChild<IslandIconButton*>(QStringLiteral("next"))->click();
        tile.findChild<IslandIconButton*>(QStringLiteral("previous"))->click();
        QTest::mouseClick(tile.findChild<QWidget*>(QStringLiteral("cover")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(p.calls.size(), 4, patience);
        QCOMPARE(p.calls.mid(1), (QStringList{QStringLiteral("Next"), QStringLiteral("Previous"), QStringLiteral("Raise")}));
        QVERIFY(!tile.findChild<QLabel*>(QStringLiteral("upcoming"))->isVisible());
    }

    // A player that keeps a track list tells what comes next: the tile shows
    // the first three, its help lists all (at most five).
    void nextTracksFromThePlayersTrackList()
    {
        NowPlayingTile tile(*music);
        tile.show();
        FakeMediaPlayer p(QStringLiteral("list"));
        QList<QVariantMap> tracks;
        for (int i = 1; i <= 8; ++i)
            tracks << FakeMediaPlayer::track(QStringLiteral("Lied %1").arg(i),
                                             i == 4 ? QStringList() : QStringList{QStringLiteral("Band %1").arg(i)},
                                             QStringLiteral("Platte"), 100, QString(), QStringLiteral("/track/%1").arg(i));
        p.hasTrackList = true;
        p.trackList = tracks;
        p.play(tracks.at(1));
        QVERIFY(p.appear());
        const QStringList next{QStringLiteral("Lied 3 \u2014 Band 3"), QStringLiteral("Lied 4"),
                               QStringLiteral("Lied 5 \u2014 Band 5"), QStringLiteral("Lied 6 \u2014 Band 6"),
                               QStringLiteral("Lied 7 \u2014 Band 7")};
        QTRY_COMPARE_WITH_TIMEOUT(music->upcoming(), next, patience);
        auto* line = tile.findChild<QLabel*>(QStringLiteral("upcoming"));
        QVERIFY(line->isVisible());
        QCOMPARE(NowPlayingTile::upcomingLine(music->upcoming()),
                 QStringLiteral("Lied 3 \u2014 Band 3 \u00B7 Lied 4 \u00B7 Lied 5 \u2014 Band 5"));
        // One line, cut where it does not fit.
        QVERIFY2(line->text().startsWith(QStringLiteral("Lied 3 \u2014 Band 3 \u00B7 Lied 4")), qPrintable(line->text()));
        QCOMPARE(line->toolTip(), ContentStyle::plainToolTip(next.join(QLatin1Char('\n'))));
        // The list stays the tooltip whatever width the line gets.
        for (int width : {line->width() / 2, line->width() * 3, line->width()}) {
            line->resize(width, line->height());
            QCOMPARE(line->toolTip(), ContentStyle::plainToolTip(next.join(QLatin1Char('\n'))));
        }

        // The next track moves the list on; the last one has nothing after it.
        p.play(tracks.at(6));
        QTRY_COMPARE_WITH_TIMEOUT(music->upcoming(), (QStringList{QStringLiteral("Lied 8 \u2014 Band 8")}), patience);
        p.play(tracks.at(7));
        QTRY_VERIFY_WITH_TIMEOUT(music->upcoming().isEmpty(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible(), patience);
        // A list changed under the playing track is read again.
        tracks.append(FakeMediaPlayer::track(QStringLiteral("Zugabe"), QStringList(), QString(), 60, QString(),
                                             QStringLiteral("/track/9")));
        p.setTrackList(tracks);
        QTRY_COMPARE_WITH_TIMEOUT(music->upcoming(), QStringList{QStringLiteral("Zugabe")}, patience);
        // Gone with the player.
        p.quit();
        QTRY_VERIFY_WITH_TIMEOUT(music->upcoming().isEmpty(), patience);
    }
};

QTEST_MAIN(TstNowPlaying)
#include "tst_now_playing.moc"
