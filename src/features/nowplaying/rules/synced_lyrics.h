#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The time-stamped lines of a song's lyrics, read from LRC text, with the
/// lookup at the LRCLIB service. Pure; any thread.
class SyncedLyrics {
public:
    struct Line {
        double time = 0; ///< seconds from the start of the track
        QString text;    ///< without blanks and tabs at either end; may be empty
        friend bool operator==(const Line&, const Line&) = default;
    };

    /// The lyrics of LRC text; none when the text yields no line.
    static std::optional<SyncedLyrics> fromLrc(const QString& lrc);

    /// Lines in ascending time; equal times keep their order in the text.
    const QList<Line>& lines() const { return m_lines; }

    /// The last line whose time is at or before `position`; none before the
    /// first line.
    std::optional<Line> line(double position) const;

    /// The LRCLIB lookup of a track; none when no address can be formed.
    static std::optional<QUrl> requestURL(const QString& title, const QString& artist, const QString& album,
                                          double duration);
    /// The lyrics in the body of a successful LRCLIB answer, or none.
    static std::optional<SyncedLyrics> parseResponse(const QByteArray& body);

    /// The service's lookup endpoint and the header its answers are asked with.
    static QUrl serviceBase() { return QUrl(QStringLiteral("https://lrclib.net")); }
    static QByteArray userAgent() { return QByteArrayLiteral("Quellix/1.0 (https://tarnwick.ch/quellix)"); }

    friend bool operator==(const SyncedLyrics&, const SyncedLyrics&) = default;

private:
    QList<Line> m_lines;
};

QUELLIX_EXPORT_END
