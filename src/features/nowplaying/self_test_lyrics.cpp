#include "core/http.h"
#include "core/self_test.h"
#include "features/nowplaying/now_playing.h"
#include "features/nowplaying/rules/synced_lyrics.h"

namespace SelfTest {

// One live lookup of a well-known song at LRCLIB, read by the program's rules.
void lyrics()
{
    std::optional<QUrl> url = SyncedLyrics::requestURL(QStringLiteral("Never Gonna Give You Up"), QStringLiteral("Rick Astley"),
                                                       QStringLiteral("Whenever You Need Somebody"), 213);
    if (!url)
        return;
    NowPlaying::rebase(*url, NowPlaying::lyricsBaseFromEnvironment());
    Http::Request request;
    request.url = *url;
    request.headers << Http::Header{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Quellix/1.0 (selftest)")};
    request.timeoutMs = 10000;
    request.maxBytes = NowPlaying::lyricsBytesCap;
    QObject context;
    std::optional<Http::Reply> reply;
    Http::Call call = Http::send(std::move(request), &context, [&reply](const Http::Reply& r) { reply = r; });
    waitUntil([&reply] { return reply.has_value(); }, 440, 25);
    if (!reply || !reply->ok() || reply->status != 200) {
        call.abort();
        skip(QStringLiteral("Liedtext: LRCLIB nicht erreichbar"));
        return;
    }
    const auto lyrics = SyncedLyrics::parseResponse(reply->body);
    const qsizetype lines = lyrics ? lyrics->lines().size() : 0;
    check(QStringLiteral("Liedtext von LRCLIB geladen und gelesen"), lyrics && lines >= 11 && lyrics->line(60).has_value(),
          QStringLiteral("%1 Zeilen").arg(lines));
}

} // namespace SelfTest
