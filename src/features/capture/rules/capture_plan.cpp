#include "features/capture/rules/capture_plan.h"

#include <QCalendar>
#include <QDir>

CapturePlan::ScreenshotRequest CapturePlan::request(CaptureMode mode, std::optional<int> display)
{
    ScreenshotRequest r;
    r.mode = mode;
    if (mode == CaptureMode::screen && display && *display >= 1)
        r.display = display;
    return r;
}

QString CapturePlan::fileName(const QDateTime& at, const QTimeZone& zone)
{
    const QDateTime local = at.toTimeZone(zone);
    const QCalendar::YearMonthDay ymd = QCalendar(QCalendar::System::Gregorian).partsFromDate(local.date());
    const QTime t = local.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("Bildschirmfoto ") + QString::number(ymd.isValid() ? ymd.year : 0) + QLatin1Char('-')
         + two(ymd.isValid() ? ymd.month : 0) + QLatin1Char('-') + two(ymd.isValid() ? ymd.day : 0)
         + QStringLiteral(" um ") + two(t.hour()) + QLatin1Char('.') + two(t.minute()) + QLatin1Char('.')
         + two(t.second()) + QStringLiteral(".png");
}

QString CapturePlan::recordingName(const QDateTime& at, const QTimeZone& zone)
{
    QString name = splitName(fileName(at, zone)).first;
    name.replace(QStringLiteral("Bildschirmfoto"), QStringLiteral("Bildschirmaufnahme"));
    return name + QStringLiteral(".mov");
}

std::pair<QString, QString> CapturePlan::splitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

QString CapturePlan::freeURL(const QString& folder, const QString& name,
                             const std::function<bool(const QString& path)>& taken)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    if (!taken(candidate))
        return candidate;
    const auto [stem, extension] = splitName(name);
    for (qint64 n = 2;; ++n) {
        QString numbered = stem + QLatin1Char(' ') + QString::number(n);
        if (!extension.isEmpty())
            numbered += QLatin1Char('.') + extension;
        candidate = dir.filePath(numbered);
        if (!taken(candidate))
            return candidate;
    }
}
