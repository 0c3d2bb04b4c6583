#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One written line of a meeting transcript.
struct TranscriptLine {
    /// Seconds from the start of the meeting to the moment it was written.
    double offset = 0;
    /// "Ich" for the microphone, "Andere" for what the computer plays.
    QString speaker;
    QString text;

    friend bool operator==(const TranscriptLine&, const TranscriptLine&) = default;

    /// {"offset": number, "speaker": string, "text": string}.
    QJsonObject toJson() const;
    /// Needs all three keys with their types; other keys are ignored.
    static std::optional<TranscriptLine> fromJson(const QJsonObject& object);
};

/// The saved form of a finished meeting. Pure; any thread.
namespace MeetingNote {

/// "# title", the start in Swiss German long form, then one paragraph
/// "[mm:ss] speaker: text" per line with text.
QString markdown(const QString& title, const QDateTime& start, const QList<TranscriptLine>& lines);

/// "[mm:ss] " for an offset: rounded to whole seconds, minutes unbounded.
QString stamp(double offset);

/// "Besprechung 2026-03-03 09.05.md" for the start in that time zone.
QString fileName(const QDateTime& start, const QTimeZone& zone);

/// The note beside the file: "<h1>title date</h1>" and "<p><b>speaker:</b> text</p>"
/// per line, "&", "<" and ">" escaped.
QString html(const QString& title, const QDateTime& start, const QList<TranscriptLine>& lines);

/// A meeting in progress, as kept on disk so that a crash loses nothing:
/// the first line {"start": ISO time}, then one TranscriptLine per line.
QByteArray recoveryHeader(const QDateTime& start);
QByteArray recoveryLine(const TranscriptLine& line);

struct Recovered {
    QDateTime start;
    QList<TranscriptLine> lines;
};
/// What a recovery file holds; nothing without a valid first line. A torn
/// last line (the write a crash cut off) is left out.
std::optional<Recovered> parseRecovery(const QByteArray& bytes);

} // namespace MeetingNote

/// Which part of a recognised text is new. Pure; any thread.
namespace SpokenText {

/// The recognised text trimmed; when it begins with the text already
/// written for the same utterance (by characters, case-sensitive), only
/// the rest, trimmed.
QString fresh(const QString& recognised, const QString& written);

} // namespace SpokenText

QUELLIX_EXPORT_END
