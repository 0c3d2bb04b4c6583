#pragma once

#include "kit/export.h"

#include "core/http.h"
#include "features/nowplaying/rules/synced_lyrics.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class MediaPlayers;
class Prefs;
struct PlayerReport;

/// What the desktop's media players play: the track, whether it plays, its
/// length and position, its cover and the cover's average colour, and, when
/// the user wants them, synchronised lyrics. Follows every MPRIS player and
/// sends play/pause, next and previous back. Fields notify only when they
/// change. Main thread only; the program uses shared(), tests build one over
/// their own bus and clock.
class NowPlaying final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY trackChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY trackChanged)
    Q_PROPERTY(QString album READ album NOTIFY trackChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
public:
    using Now = std::function<QDateTime()>;

    /// Transfer limits and caps for what players and services send.
    static constexpr int lyricsTimeoutMs = 8000;
    static constexpr int coverTimeoutMs = 10000;
    static constexpr qint64 coverBytesCap = 20 * 1024 * 1024;
    static constexpr qint64 lyricsBytesCap = 2 * 1024 * 1024;

    static NowPlaying& shared();
    NowPlaying(MediaPlayers& players, Prefs& prefs, Now now, QObject* parent = nullptr);
    ~NowPlaying() override;

    /// Follows the players; a second start changes nothing.
    void start();
    /// Stops following and clears everything.
    void stop();
    bool started() const { return m_started; }
    /// The service's clock (views ask positions for this time).
    QDateTime now() const { return m_now(); }

    /// The player whose track is shown: its bus name; empty when none.
    QString player() const { return m_player; }
    /// The name the player gives itself.
    QString playerName() const { return m_playerName; }
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QString album() const { return m_album; }
    bool isPlaying() const { return m_isPlaying; }
    /// Seconds; 0 while no length is known.
    double duration() const { return m_duration; }
    QImage cover() const { return m_cover; }
    std::optional<QColor> coverColor() const { return m_coverColor; }
    /// Always false here: no permission guards the players.
    bool automationDenied() const { return false; }
    const std::optional<SyncedLyrics>& lyrics() const { return m_lyrics; }
    /// The next tracks of the player's track list, at most five ("title —
    /// artist" or the title alone); empty where the player keeps none.
    const QStringList& upcoming() const { return m_upcoming; }
    bool hasTrack() const { return !m_player.isEmpty() && !m_title.isEmpty(); }

    /// The position in seconds at `at`, interpolated while playing and never
    /// past the length.
    double currentPosition(const QDateTime& at) const;
    /// The lyric line to show at `at`: "♪" for an empty line, none before
    /// the first one or without lyrics.
    std::optional<QString> currentLyric(const QDateTime& at) const;

    /// Toggles playback; once the player took it, the position freezes or
    /// resumes at once.
    void playPause();
    /// Sends "PlayPause", "Next" or "Previous" to the current player; `done`
    /// (may be empty) tells whether it was delivered.
    void send(const QString& command, const std::function<void(bool)>& done = {});
    /// Brings the current player to the front.
    void openPlayer();

    /// Where the lyrics service is asked (tests point it at a local server).
    void setLyricsBase(const QUrl& base) { m_lyricsBase = base; }
    /// The service's address, or APP_LRCLIB_URL when set (tests of the whole
    /// program point it at a local server).
    static QUrl lyricsBaseFromEnvironment();
    /// Moves a lookup address to another scheme, host and port.
    static void rebase(QUrl& url, const QUrl& base);
    /// Average colour of an image, without colour management; none for a
    /// null image. Any thread.
    static std::optional<QColor> averageColor(const QImage& image);

Q_SIGNALS:
    /// Player, title, artist, album or length changed.
    void trackChanged();
    void isPlayingChanged();
    void coverChanged();
    void lyricsChanged();
    void upcomingChanged();

private:
    void update(const PlayerReport& report);
    void clear();
    void loadCover(const QString& artUrl);
    void loadLyrics();
    void setCover(const QImage& cover, std::optional<QColor> color);
    void setLyrics(std::optional<SyncedLyrics> lyrics);
    void setPlaying(bool playing);
    void setUpcoming(const QStringList& upcoming);

    MediaPlayers& m_players;
    Prefs& m_prefs;
    Now m_now;
    Http::Call m_coverCall;
    Http::Call m_lyricsCall;
    QUrl m_lyricsBase = lyricsBaseFromEnvironment();
    bool m_started = false;

    QString m_player;
    QString m_playerName;
    QString m_title;
    QString m_artist;
    QString m_album;
    bool m_isPlaying = false;
    double m_duration = 0;
    QImage m_cover;
    std::optional<QColor> m_coverColor;
    std::optional<SyncedLyrics> m_lyrics;
    QStringList m_upcoming;

    double m_position = 0;
    QDateTime m_positionStamp;
    /// The track whose cover and lyrics were last asked for: player, title
    /// and album.
    QString m_coverKey;
};

QUELLIX_EXPORT_END
