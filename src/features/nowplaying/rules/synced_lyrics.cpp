#include "features/nowplaying/rules/synced_lyrics.h"

#include "kit/plain_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace {

/// A number written in full as a finite decimal ("nan", "inf" and blanks
/// do not read: a NaN stamp would break the ordering of the lines).
std::optional<double> finiteDecimal(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

/// The lines of one piece of LRC text; empty when the piece has no stamp or
/// one of its tags does not read.
QList<SyncedLyrics::Line> readPiece(const QString& piece)
{
    QList<double> stamps;
    QString rest = piece;
    while (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            break;
        const QString tag = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
        const QStringList parts = tag.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            return {};
        const auto minutes = finiteDecimal(parts.at(0));
        QString secondsText = parts.at(1);
        secondsText.replace(QLatin1Char(','), QLatin1Char('.'));
        const auto seconds = finiteDecimal(secondsText);
        if (!minutes || !seconds)
            return {};
        stamps.append(*minutes * 60 + *seconds);
        if (rest.isEmpty())
            break;
    }
    QList<SyncedLyrics::Line> out;
    const QString text = PlainText::trimBlanks(rest);
    for (double stamp : stamps)
        out.append({stamp, text});
    return out;
}

} // namespace

std::optional<SyncedLyrics> SyncedLyrics::fromLrc(const QString& lrc)
{
    SyncedLyrics lyrics;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= lrc.size(); ++i) {
        if (i < lrc.size() && !isLineBreak(lrc.at(i)))
            continue;
        if (i > start)
            lyrics.m_lines += readPiece(lrc.mid(start, i - start));
        start = i + 1;
    }
    if (lyrics.m_lines.isEmpty())
        return std::nullopt;
    std::stable_sort(lyrics.m_lines.begin(), lyrics.m_lines.end(),
                     [](const Line& a, const Line& b) { return a.time < b.time; });
    return lyrics;
}

std::optional<SyncedLyrics::Line> SyncedLyrics::line(double position) const
{
    // The first line later than the position; the one before it is shown.
    const auto after = std::upper_bound(m_lines.cbegin(), m_lines.cend(), position,
                                        [](double p, const Line& l) { return p < l.time; });
    if (after == m_lines.cbegin())
        return std::nullopt;
    return *(after - 1);
}

std::optional<QUrl> SyncedLyrics::requestURL(const QString& title, const QString& artist, const QString& album,
                                             double duration)
{
    QUrl url = serviceBase();
    url.setPath(QStringLiteral("/api/get"));
    QUrlQuery query;
    auto add = [&query](const QString& name, const QString& value) {
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("track_name"), title);
    add(QStringLiteral("artist_name"), artist);
    if (!album.isEmpty())
        add(QStringLiteral("album_name"), album);
    if (duration > 0 && std::isfinite(duration) && duration < 1e9)
        add(QStringLiteral("duration"), QString::number(static_cast<qint64>(std::round(duration))));
    url.setQuery(query);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<SyncedLyrics> SyncedLyrics::parseResponse(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue synced = doc.object().value(QStringLiteral("syncedLyrics"));
    if (!synced.isString() || synced.toString().isEmpty())
        return std::nullopt;
    return fromLrc(synced.toString());
}
