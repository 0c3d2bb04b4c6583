#include "features/nowplaying/now_playing.h"

#include "core/memory_return.h"
#include "core/prefs.h"
#include "platform/media_players.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcNowPlaying, "ch.tarnwick.quellix.nowplaying")

namespace {

/// Decoding a cover may take at most this much memory.
constexpr int coverAllocationMb = 256;

QString trackKey(const QString& player, const QString& title, const QString& album)
{
    return player + QLatin1Char('|') + title + QLatin1Char('|') + album;
}

} // namespace

NowPlaying& NowPlaying::shared()
{
    static NowPlaying* instance
        = new NowPlaying(MediaPlayers::shared(), Prefs::shared(), [] { return QDateTime::currentDateTimeUtc(); });
    return *instance;
}

NowPlaying::NowPlaying(MediaPlayers& players, Prefs& prefs, Now now, QObject* parent)
    : QObject(parent), m_players(players), m_prefs(prefs), m_now(std::move(now)), m_positionStamp(m_now())
{
}

NowPlaying::~NowPlaying() = default;

void NowPlaying::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(&m_players, &MediaPlayers::reported, this, &NowPlaying::update);
    connect(&m_players, &MediaPlayers::vanished, this, [this](const QString& player) {
        if (player == m_player)
            clear();
    });
    m_players.start();
}

void NowPlaying::stop()
{
    if (!m_started)
        return;
    m_started = false;
    disconnect(&m_players, nullptr, this, nullptr);
    m_players.stop();
    clear();
}

void NowPlaying::update(const PlayerReport& report)
{
    const QString state = report.state.value_or(QString());
    if (state == QLatin1String("Stopped")) {
        if (!m_player.isEmpty() && m_player == report.player)
            clear();
        return;
    }
    const bool playing = state == QLatin1String("Playing");
    // An idle player does not take over from one that plays.
    if (!playing && !m_player.isEmpty() && m_player != report.player && m_isPlaying)
        return;

    const QString player = report.player;
    const QString name = report.identity;
    const QString title = report.title.value_or(m_title);
    const QString artist = report.artist.value_or(m_artist);
    const QString album = report.album.value_or(m_album);
    const double duration = report.duration && std::isfinite(*report.duration) && *report.duration >= 0
                                ? *report.duration
                                : m_duration;
    const bool changed = player != m_player || name != m_playerName || title != m_title || artist != m_artist
                         || album != m_album || duration != m_duration;
    m_player = player;
    m_playerName = name;
    m_title = title;
    m_artist = artist;
    m_album = album;
    m_duration = duration;

    const QString key = trackKey(m_player, m_title, m_album);
    const bool newTrack = key != m_coverKey;
    if (report.position && std::isfinite(*report.position))
        m_position = *report.position;
    else if (newTrack)
        m_position = 0; // a new track without a reported position starts at its beginning
    m_positionStamp = m_now();
    if (changed)
        Q_EMIT trackChanged();
    setPlaying(playing);
    if (newTrack) {
        m_coverKey = key;
        loadCover(report.artUrl);
        loadLyrics();
    }
    setUpcoming(report.upcoming);
}

void NowPlaying::clear()
{
    const bool had = !m_player.isEmpty() || !m_title.isEmpty() || !m_artist.isEmpty() || !m_album.isEmpty()
                     || m_duration != 0;
    m_player.clear();
    m_playerName.clear();
    m_title.clear();
    m_artist.clear();
    m_album.clear();
    m_duration = 0;
    m_position = 0;
    m_positionStamp = m_now();
    m_coverKey.clear();
    m_coverCall.abort();
    m_lyricsCall.abort();
    if (had)
        Q_EMIT trackChanged();
    setPlaying(false);
    setCover(QImage(), std::nullopt);
    setLyrics(std::nullopt);
    setUpcoming({});
}

void NowPlaying::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    Q_EMIT isPlayingChanged();
}

void NowPlaying::setCover(const QImage& cover, std::optional<QColor> color)
{
    if (m_cover == cover && m_coverColor == color)
        return;
    m_cover = cover;
    m_coverColor = color;
    Q_EMIT coverChanged();
}

void NowPlaying::setLyrics(std::optional<SyncedLyrics> lyrics)
{
    if (m_lyrics == lyrics)
        return;
    m_lyrics = std::move(lyrics);
    Q_EMIT lyricsChanged();
}

void NowPlaying::setUpcoming(const QStringList& upcoming)
{
    if (m_upcoming == upcoming)
        return;
    m_upcoming = upcoming;
    Q_EMIT upcomingChanged();
}

double NowPlaying::currentPosition(const QDateTime& at) const
{
    double p = m_position;
    if (m_isPlaying)
        p += m_positionStamp.msecsTo(at) / 1000.0;
    if (m_duration > 0)
        p = std::min(p, m_duration);
    return p;
}

std::optional<QString> NowPlaying::currentLyric(const QDateTime& at) const
{
    if (!m_lyrics)
        return std::nullopt;
    const auto line = m_lyrics->line(currentPosition(at));
    if (!line)
        return std::nullopt;
    return line->text.isEmpty() ? QStringLiteral("\u266A") : line->text;
}

void NowPlaying::playPause()
{
    const QString player = m_player;
    send(QStringLiteral("PlayPause"), [this, player](bool delivered) {
        if (!delivered || player != m_player)
            return;
        // Folds the time played so far into the position, so a pause freezes
        // it where it is and a resume goes on from there.
        const QDateTime now = m_now();
        m_position = currentPosition(now);
        m_positionStamp = now;
        setPlaying(!m_isPlaying);
    });
}

void NowPlaying::send(const QString& command, const std::function<void(bool)>& done)
{
    if (m_player.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    QPointer<NowPlaying> self(this);
    m_players.command(m_player, command, [self, done](bool delivered) {
        if (self && done)
            done(delivered);
    });
}

void NowPlaying::openPlayer()
{
    if (!m_player.isEmpty())
        m_players.command(m_player, QStringLiteral("Raise"), {});
}

void NowPlaying::loadCover(const QString& artUrl)
{
    m_coverCall.abort();
    setCover(QImage(), std::nullopt);
    const QUrl url(artUrl);
    if (m_player.isEmpty() || !url.isValid())
        return;
    const QString key = m_coverKey;
    QPointer<NowPlaying> self(this);
    // Decoding runs off the main thread with a memory limit; a result for a
    // track that is no longer shown is dropped.
    auto decode = [self, key](QByteArray data, QString path) {
        (void)QtConcurrent::run([self, key, data = std::move(data), path = std::move(path)] {
            // What decoding took beyond the cover itself goes back at the end.
            const MemoryReturn::PictureJob back;
            QBuffer buffer;
            QImageReader reader;
            reader.setAllocationLimit(coverAllocationMb);
            if (path.isEmpty()) {
                buffer.setData(data);
                buffer.open(QIODevice::ReadOnly);
                reader.setDevice(&buffer);
            } else {
                reader.setFileName(path);
            }
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (image.isNull())
                return;
            const std::optional<QColor> color = averageColor(image);
            // Handed to the main thread through the application, which outlives
            // the service; the service itself may be gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, image, color] {
                    if (self && self->m_coverKey == key)
                        self->setCover(image, color);
                },
                Qt::QueuedConnection);
        });
    };
    if (url.scheme() == QLatin1String("file")) {
        const QFileInfo file(url.toLocalFile());
        if (!file.isFile() || file.size() > coverBytesCap)
            return;
        decode(QByteArray(), file.canonicalFilePath());
        return;
    }
    if (url.scheme() != QLatin1String("https"))
        return;
    Http::Request request;
    request.url = url;
    request.timeoutMs = coverTimeoutMs;
    request.maxBytes = coverBytesCap;
    m_coverCall = Http::send(std::move(request), this, [this, key, decode](const Http::Reply& reply) {
        if (!reply.success() || m_coverKey != key)
            return;
        decode(reply.body, QString());
    });
}

void NowPlaying::loadLyrics()
{
    m_lyricsCall.abort();
    setLyrics(std::nullopt);
    if (!m_prefs.lyricsEnabled() || m_title.isEmpty())
        return;
    std::optional<QUrl> url = SyncedLyrics::requestURL(m_title, m_artist, m_album, m_duration);
    if (!url)
        return;
    rebase(*url, m_lyricsBase);
    Http::Request request;
    request.url = *url;
    request.headers << Http::Header{QByteArrayLiteral("User-Agent"), SyncedLyrics::userAgent()};
    request.timeoutMs = lyricsTimeoutMs;
    request.maxBytes = lyricsBytesCap;
    const QString key = m_coverKey;
    m_lyricsCall = Http::send(std::move(request), this, [this, key](const Http::Reply& reply) {
        if (!reply.ok() || reply.status != 200 || m_coverKey != key)
            return;
        setLyrics(SyncedLyrics::parseResponse(reply.body));
    });
}

QUrl NowPlaying::lyricsBaseFromEnvironment()
{
    const QUrl override(qEnvironmentVariable("APP_LRCLIB_URL"));
    return override.isValid() && !override.host().isEmpty() ? override : SyncedLyrics::serviceBase();
}

void NowPlaying::rebase(QUrl& url, const QUrl& base)
{
    url.setScheme(base.scheme());
    url.setHost(base.host());
    url.setPort(base.port());
}

std::optional<QColor> NowPlaying::averageColor(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        quint64 lr = 0, lg = 0, lb = 0;
        for (int x = 0; x < rgb.width(); ++x) {
            lr += qRed(line[x]);
            lg += qGreen(line[x]);
            lb += qBlue(line[x]);
        }
        r += double(lr);
        g += double(lg);
        b += double(lb);
    }
    const double n = double(rgb.width()) * rgb.height();
    return QColor(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)));
}
