#include "diagnostics/self_test.h"
#include "features/nowplaying/now_playing.h"
#include "features/nowplaying/rules/synced_lyrics.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace SelfTest {

// One live lookup of a well-known song at LRCLIB, read by the program's rules.
void lyrics()
{
    std::optional<QUrl> url = SyncedLyrics::requestURL(QStringLiteral("Never Gonna Give You Up"), QStringLiteral("Rick Astley"),
                                                       QStringLiteral("Whenever You Need Somebody"), 213);
    if (!url)
        return;
    NowPlaying::rebase(*url, NowPlaying::lyricsBaseFromEnvironment());
    QNetworkAccessManager network;
    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Quellix/1.0 (selftest)"));
    request.setTransferTimeout(10000);
    QNetworkReply* reply = network.get(request);
    waitUntil([reply] { return reply->isFinished(); }, 440, 25);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError || status != 200) {
        reply->abort();
        reply->deleteLater();
        skip(QStringLiteral("Liedtext: LRCLIB nicht erreichbar"));
        return;
    }
    const auto lyrics = SyncedLyrics::parseResponse(reply->read(NowPlaying::lyricsBytesCap));
    reply->deleteLater();
    const qsizetype lines = lyrics ? lyrics->lines().size() : 0;
    check(QStringLiteral("Liedtext von LRCLIB geladen und gelesen"), lyrics && lines >= 11 && lyrics->line(60).has_value(),
          QStringLiteral("%1 Zeilen").arg(lines));
}

} // namespace SelfTest
