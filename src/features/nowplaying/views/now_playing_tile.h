#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class IslandBar;
class IslandCard;
class IslandIconButton;
class NowPlaying;
class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

/// The island's music tile: cover, title and artist, the current lyric line,
/// back, play/pause and forward, and the progress with elapsed and remaining
/// time; without a track a short hint. It keeps no data: everything comes
/// from and goes to the now-playing service. Main thread only.
class NowPlayingTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 312;
    static constexpr int coverSize = 104;

    explicit NowPlayingTile(NowPlaying& music, QWidget* parent = nullptr);

    /// The subtitle: artist, else album, else the player's name.
    static QString subtitle(const QString& artist, const QString& album, const QString& playerName);
    /// The next-tracks line: the first three joined by " · ".
    static QString upcomingLine(const QStringList& upcoming);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Cover, title, subtitle, lyric, the buttons, the progress and the next tracks.
    QWidget* buildTrackPage(QWidget* content);
    /// The column beside the cover.
    QVBoxLayout* buildTrackInfo();
    /// Back, play/pause and forward.
    QHBoxLayout* buildControls();
    /// Elapsed time, the bar and the remaining time.
    QHBoxLayout* buildProgress();
    /// The hint shown without a track.
    QWidget* buildIdlePage(QWidget* content);
    /// A timer of this tile calling `tick` every `interval` milliseconds once started.
    QTimer* ticker(int interval, void (NowPlayingTile::*tick)());
    /// The tile follows the track, the cover, the lyrics, the next tracks and the palette.
    void followMusic();
    void refresh();
    void refreshCover();
    void refreshLyric();
    void refreshProgress();
    void refreshUpcoming();

    NowPlaying& m_music;
    IslandCard* m_card = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_trackPage = nullptr;
    QWidget* m_idlePage = nullptr;
    QWidget* m_cover = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_lyric = nullptr;
    IslandIconButton* m_playPause = nullptr;
    QLabel* m_elapsed = nullptr;
    IslandBar* m_bar = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_upcoming = nullptr;
    QTimer* m_lyricTimer = nullptr;
    QTimer* m_progressTimer = nullptr;
};

QUELLIX_EXPORT_END
