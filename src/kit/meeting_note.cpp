#include "kit/meeting_note.h"

#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>

QJsonObject TranscriptLine::toJson() const
{
    return QJsonObject{{QStringLiteral("offset"), offset}, {QStringLiteral("speaker"), speaker}, {QStringLiteral("text"), text}};
}

std::optional<TranscriptLine> TranscriptLine::fromJson(const QJsonObject& object)
{
    const QJsonValue offset = object.value(QStringLiteral("offset"));
    const QJsonValue speaker = object.value(QStringLiteral("speaker"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!offset.isDouble() || !speaker.isString() || !text.isString())
        return std::nullopt;
    return TranscriptLine{offset.toDouble(), speaker.toString(), text.toString()};
}

namespace MeetingNote {

namespace {

/// "3. März 2026 um 09:05".
QString longStart(const QDateTime& start)
{
    static const QLocale swiss(QLocale::German, QLocale::Switzerland);
    const QDateTime local = start.toLocalTime();
    return swiss.toString(local.date(), QStringLiteral("d. MMMM yyyy")) + QStringLiteral(" um ")
           + swiss.toString(local.time(), QStringLiteral("HH:mm"));
}

QString escaped(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

} // namespace

QString stamp(double offset)
{
    // A recovery file may hold any number: before the start counts as 0,
    // and a billion hours is plenty (a larger one would not fit the integer).
    const double bounded = std::isfinite(offset) ? std::clamp(offset, 0.0, 3.6e12) : 0;
    const qint64 s = qint64(std::round(bounded));
    return QString::asprintf("[%02lld:%02lld] ", s / 60, s % 60);
}

QString markdown(const QString& title, const QDateTime& start, const QList<TranscriptLine>& lines)
{
    QString out = QStringLiteral("# ") + title + QStringLiteral("\n\n") + longStart(start) + QStringLiteral("\n\n");
    for (const TranscriptLine& line : lines) {
        if (line.text.isEmpty())
            continue;
        out += stamp(line.offset) + line.speaker + QStringLiteral(": ") + line.text + QStringLiteral("\n\n");
    }
    return out;
}

QString fileName(const QDateTime& start, const QTimeZone& zone)
{
    const QDateTime there = start.toTimeZone(zone);
    const QDate d = there.date();
    const QTime t = there.time();
    return QString::asprintf("Besprechung %04d-%02d-%02d %02d.%02d.md", d.year(), d.month(), d.day(), t.hour(),
                             t.minute());
}

QString html(const QString& title, const QDateTime& start, const QList<TranscriptLine>& lines)
{
    static const QLocale swiss(QLocale::German, QLocale::Switzerland);
    const QDateTime local = start.toLocalTime();
    const QString heading = title + QLatin1Char(' ') + swiss.toString(local.date(), QLocale::ShortFormat)
                            + QLatin1Char(' ') + swiss.toString(local.time(), QStringLiteral("HH:mm"));
    QString out = QStringLiteral("<h1>") + escaped(heading) + QStringLiteral("</h1>");
    for (const TranscriptLine& line : lines)
        out += QStringLiteral("<p><b>") + escaped(line.speaker) + QStringLiteral(":</b> ") + escaped(line.text)
               + QStringLiteral("</p>");
    return out;
}

QByteArray recoveryHeader(const QDateTime& start)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("start"), start.toUTC().toString(Qt::ISODateWithMs)}})
               .toJson(QJsonDocument::Compact)
           + '\n';
}

QByteArray recoveryLine(const TranscriptLine& line)
{
    return QJsonDocument(line.toJson()).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<Recovered> parseRecovery(const QByteArray& bytes)
{
    const QList<QByteArray> rows = bytes.split('\n');
    if (rows.isEmpty())
        return std::nullopt;
    const QJsonObject head = QJsonDocument::fromJson(rows.first()).object();
    Recovered out;
    out.start = QDateTime::fromString(head.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
    if (!out.start.isValid())
        return std::nullopt;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QJsonDocument doc = QJsonDocument::fromJson(rows.at(i));
        if (const auto line = TranscriptLine::fromJson(doc.object()); doc.isObject() && line)
            out.lines.append(*line);
    }
    return out;
}

} // namespace MeetingNote

QString SpokenText::fresh(const QString& recognised, const QString& written)
{
    const QString trimmed = recognised.trimmed();
    if (!written.isEmpty() && trimmed.startsWith(written, Qt::CaseSensitive))
        return trimmed.mid(written.size()).trimmed();
    return trimmed;
}
