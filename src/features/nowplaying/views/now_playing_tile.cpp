#include "features/nowplaying/views/now_playing_tile.h"

#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "features/nowplaying/now_playing.h"
#include "kit/clock_format.h"
#include "ui/card_header.h"
#include "ui/island_bar.h"
#include "ui/island_card.h"
#include "ui/island_icon_button.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Role = ContentStyle::Role;

/// The cover square: the picture filling it, or a note on the hover fill;
/// a click opens the player.
class CoverView final : public QWidget {
public:
    CoverView(NowPlaying& music, QWidget* parent) : QWidget(parent), m_music(music)
    {
        setObjectName(QStringLiteral("cover"));
        setFixedSize(NowPlayingTile::coverSize, NowPlayingTile::coverSize);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Cover, öffnet den Player"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        const QImage cover = m_music.cover();
        if (!cover.isNull()) {
            // Fills the square, keeping its proportions; the clip crops it.
            const QSizeF scaled = QSizeF(cover.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            p.drawImage(target, cover);
            return;
        }
        p.fillRect(rect(), islandPalette().cardHover);
        const QPixmap note = Symbols::pixmap(QStringLiteral("music.note"), 30, islandPalette().tertiaryText, devicePixelRatioF());
        const QSizeF noteSize = QSizeF(note.size()) / note.devicePixelRatio();
        p.drawPixmap(QPointF((width() - noteSize.width()) / 2, (height() - noteSize.height()) / 2), note);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_music.openPlayer();
    }

private:
    NowPlaying& m_music;
};

/// The layout without margins, its items `spacing` apart.
template <typename Layout>
Layout* tight(Layout* layout, int spacing)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

NowPlayingTile::NowPlayingTile(NowPlaying& music, QWidget* parent) : QWidget(parent), m_music(music)
{
    setObjectName(QStringLiteral("nowPlayingTile"));
    setAccessibleName(QStringLiteral("Musik"));
    QVBoxLayout* column = TileCard::make(this, width, 0);
    QWidget* content = column->parentWidget();
    m_card = findChild<IslandCard*>();
    m_pages = new QStackedLayout;
    column->addLayout(m_pages);
    m_pages->addWidget(buildTrackPage(content));
    m_pages->addWidget(buildIdlePage(content));

    m_lyricTimer = ticker(500, &NowPlayingTile::refreshLyric);
    m_progressTimer = ticker(1000, &NowPlayingTile::refreshProgress);
    followMusic();
    refresh();
    refreshCover();
    refreshUpcoming();
}

QWidget* NowPlayingTile::buildTrackPage(QWidget* content)
{
    m_trackPage = new QWidget(content);
    auto* track = tight(new QHBoxLayout(m_trackPage), 12);
    track->setAlignment(Qt::AlignTop);
    m_cover = new CoverView(m_music, m_trackPage);
    track->addWidget(m_cover, 0, Qt::AlignTop);
    track->addLayout(buildTrackInfo(), 1);
    return m_trackPage;
}

QVBoxLayout* NowPlayingTile::buildTrackInfo()
{
    auto* info = tight(new QVBoxLayout, 2);
    m_title = ContentStyle::elided(QString(), TypeStyle::islandTitle(), Role::primary, 1);
    m_title->setObjectName(QStringLiteral("title"));
    m_subtitle = ContentStyle::elided(QString(), TypeStyle::islandCaption(), Role::secondary, 1);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_lyric = ContentStyle::elided(QString(), ContentStyle::weighted(TypeStyle::islandCaption(), QFont::Medium),
                                   Role::accentText, 1);
    m_lyric->setObjectName(QStringLiteral("lyric"));
    m_lyric->setAccessibleName(QStringLiteral("Liedtext"));
    info->addWidget(m_title);
    info->addWidget(m_subtitle);
    info->addWidget(m_lyric);
    info->addStretch(1);
    info->addLayout(buildControls());
    info->addStretch(1);
    info->addLayout(buildProgress());
    m_upcoming = ContentStyle::elided(QString(), TypeStyle::islandMicro(), Role::tertiary, 1);
    m_upcoming->setObjectName(QStringLiteral("upcoming"));
    info->addWidget(m_upcoming);
    return info;
}

QHBoxLayout* NowPlayingTile::buildControls()
{
    auto* controls = tight(new QHBoxLayout, 8);
    controls->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* back = new IslandIconButton(QStringLiteral("backward.fill"), QStringLiteral("Zurück"), 28, false);
    back->setObjectName(QStringLiteral("previous"));
    m_playPause = new IslandIconButton(QStringLiteral("play.fill"), QStringLiteral("Wiedergabe"), 32, true);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    auto* forward = new IslandIconButton(QStringLiteral("forward.fill"), QStringLiteral("Weiter"), 28, false);
    forward->setObjectName(QStringLiteral("next"));
    connect(back, &QAbstractButton::clicked, this, [this] { m_music.send(QStringLiteral("Previous")); });
    connect(m_playPause, &QAbstractButton::clicked, this, [this] { m_music.playPause(); });
    connect(forward, &QAbstractButton::clicked, this, [this] { m_music.send(QStringLiteral("Next")); });
    controls->addWidget(back);
    controls->addWidget(m_playPause);
    controls->addWidget(forward);
    return controls;
}

QHBoxLayout* NowPlayingTile::buildProgress()
{
    auto* progress = tight(new QHBoxLayout, 8);
    m_elapsed = ContentStyle::text(QString(), TypeStyle::islandMicroNumber(), Role::tertiary);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    m_bar = new IslandBar;
    m_remaining = ContentStyle::text(QString(), TypeStyle::islandMicroNumber(), Role::tertiary);
    m_remaining->setObjectName(QStringLiteral("remaining"));
    progress->addWidget(m_elapsed);
    progress->addWidget(m_bar, 1, Qt::AlignVCenter);
    progress->addWidget(m_remaining);
    return progress;
}

QWidget* NowPlayingTile::buildIdlePage(QWidget* content)
{
    m_idlePage = new QWidget(content);
    auto* idle = tight(new QVBoxLayout(m_idlePage), 8);
    idle->addWidget(new CardHeader(QStringLiteral("Musik"), QStringLiteral("music.note"), m_idlePage));
    idle->addStretch(1);
    auto* nothing = ContentStyle::text(QStringLiteral("Nichts läuft gerade"), TypeStyle::islandBody(), Role::secondary);
    nothing->setObjectName(QStringLiteral("idle"));
    idle->addWidget(nothing);
    idle->addWidget(ContentStyle::text(QStringLiteral("Spotify oder einen anderen Player starten"),
                                       TypeStyle::islandCaption(), Role::tertiary));
    return m_idlePage;
}

QTimer* NowPlayingTile::ticker(int interval, void (NowPlayingTile::*tick)())
{
    auto* timer = new QTimer(this);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, tick);
    return timer;
}

void NowPlayingTile::followMusic()
{
    connect(&m_music, &NowPlaying::trackChanged, this, &NowPlayingTile::refresh);
    connect(&m_music, &NowPlaying::isPlayingChanged, this, &NowPlayingTile::refresh);
    connect(&m_music, &NowPlaying::coverChanged, this, &NowPlayingTile::refreshCover);
    connect(&m_music, &NowPlaying::lyricsChanged, this, &NowPlayingTile::refresh);
    connect(&m_music, &NowPlaying::upcomingChanged, this, &NowPlayingTile::refreshUpcoming);
    ContentStyle::onPaletteChange(this, [this] {
        refresh();
        refreshCover();
    });
}

QString NowPlayingTile::upcomingLine(const QStringList& upcoming)
{
    return upcoming.mid(0, 3).join(QStringLiteral(" \u00B7 "));
}

void NowPlayingTile::refreshUpcoming()
{
    const QStringList& upcoming = m_music.upcoming();
    m_upcoming->setVisible(!upcoming.isEmpty());
    ContentStyle::setElidedText(m_upcoming, upcomingLine(upcoming));
    m_upcoming->setToolTip(ContentStyle::plainToolTip(upcoming.join(QLatin1Char('\n'))));
}

QString NowPlayingTile::subtitle(const QString& artist, const QString& album, const QString& playerName)
{
    if (!artist.isEmpty())
        return artist;
    if (!album.isEmpty())
        return album;
    return playerName.isEmpty() ? QStringLiteral("Musik") : playerName;
}

void NowPlayingTile::refresh()
{
    const bool track = m_music.hasTrack();
    m_pages->setCurrentWidget(track ? m_trackPage : m_idlePage);
    ContentStyle::setElidedText(m_title, m_music.title());
    ContentStyle::setElidedText(m_subtitle, subtitle(m_music.artist(), m_music.album(), m_music.playerName()));
    const bool playing = m_music.isPlaying();
    m_playPause->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_playPause->setLabel(playing ? QStringLiteral("Pause") : QStringLiteral("Wiedergabe"));
    m_lyric->setVisible(m_music.lyrics().has_value());
    refreshLyric();
    refreshProgress();
}

void NowPlayingTile::refreshCover()
{
    const auto color = m_music.coverColor();
    m_card->setGlow(m_music.hasTrack() && color ? *color : QColor());
    m_bar->setTint(color ? *color : islandPalette().accent);
    m_cover->update();
}

void NowPlayingTile::refreshLyric()
{
    if (!m_music.lyrics())
        return;
    // A single blank keeps the line's height where no line is due.
    ContentStyle::setElidedText(m_lyric, m_music.currentLyric(m_music.now()).value_or(QStringLiteral(" ")));
}

void NowPlayingTile::refreshProgress()
{
    const double p = m_music.currentPosition(m_music.now());
    const double d = m_music.duration();
    m_elapsed->setText(Clock::format(p));
    m_remaining->setText(QStringLiteral("-") + Clock::format(std::max(d - p, 0.0)));
    m_bar->setValue(d > 0 ? p / d : 0);
}

void NowPlayingTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_lyricTimer->start();
    m_progressTimer->start();
    refresh();
}

void NowPlayingTile::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_lyricTimer->stop();
    m_progressTimer->stop();
}
