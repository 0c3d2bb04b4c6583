#include "features/island/rules/island_content.h"

#include <algorithm>
#include <cmath>

namespace IslandContent {

Main choose(const Inputs& in)
{
    if (in.dragging)
        return Main::dropZones;
    if (in.agentPending)
        return Main::agentRequest;
    if (in.reminderDue)
        return Main::reminder;
    if (in.screenshot)
        return Main::screenshot;
    if (in.assistantVisible && in.assistantModule)
        return Main::assistant;
    if (in.zeruFiles)
        return Main::zeru;
    return Main::page;
}

bool showsPages(const Inputs& in)
{
    return choose(in) == Main::page;
}

int openWidth(bool pages)
{
    return pages ? 648 : 520;
}

int roundPoints(double value)
{
    return static_cast<int>(std::lround(value));
}

int shoulder(bool open, double notchHeight, bool attention)
{
    if (open)
        return std::min(roundPoints(notchHeight * 0.4), 12);
    return attention ? roundPoints(notchHeight * 0.22) : 0;
}

int bottomRadius(bool open, double notchHeight)
{
    return open ? 24 : roundPoints(notchHeight * 0.32);
}

bool sizeWorthWriting(const QSizeF& stored, const QSizeF& measured)
{
    return std::abs(measured.height() - stored.height()) > 1.0 || std::abs(measured.width() - stored.width()) > 1.0;
}

double bandHeight(double notchHeight)
{
    return std::max(notchHeight, 32.0);
}

int minTabWidth(double partWidth, int pageCount)
{
    const double w = std::max(partWidth, 0.0);
    const int n = std::max(pageCount, 1);
    return std::clamp(static_cast<int>(std::floor(w / n)), 18, 28);
}

QString shortTitle(const QString& page)
{
    static const QList<std::pair<const char*, const char*>> titles = {
        {"home", "Start"},   {"mac", "Computer"},   {"ai", "KI"},          {"tools", "Werkzeuge"},
        {"today", "Heute"},  {"claude", "Claude"},  {"files", "Ablage"},   {"downloads", "Laden"},
        {"assistant", "Fragen"},
    };
    for (const auto& [raw, title] : titles) {
        if (page == QLatin1String(raw))
            return QString::fromUtf8(title);
    }
    return {};
}

std::optional<QString> pageForDigit(int digit, const QStringList& availablePages)
{
    if (digit < 1 || digit > 9 || digit > availablePages.size())
        return std::nullopt;
    return availablePages.at(digit - 1);
}

DateLabel dateLabel(const QDate& date, const QLocale& locale)
{
    const QString weekday = locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
    const QString month = locale.monthName(date.month(), QLocale::ShortFormat);
    QString text;
    if (locale.language() == QLocale::German) {
        // German writes the abbreviated weekday with its dot and the day as
        // an ordinal: "Di., 15. Dez."
        QString wd = weekday;
        if (!wd.endsWith(QLatin1Char('.')))
            wd += QLatin1Char('.');
        text = wd + QStringLiteral(", ") + QString::number(date.day()) + QStringLiteral(". ") + month;
    } else {
        text = weekday + QStringLiteral(", ") + QString::number(date.day()) + QLatin1Char(' ') + month;
    }
    return {text, !text.endsWith(QLatin1Char('.'))};
}

QList<DropZoneInfo> dropZones(bool convert, bool shelf, bool agent)
{
    QList<DropZoneInfo> zones;
    if (convert)
        zones.append({DropZoneKind::convert, QStringLiteral("Umwandeln"), QStringLiteral("Zeru: Format wählen"),
                      QStringLiteral("wand.and.stars")});
    if (shelf)
        zones.append({DropZoneKind::shelf, QStringLiteral("Ablegen"), QStringLiteral("In die Ablage"),
                      QStringLiteral("tray.and.arrow.down")});
    if (agent)
        zones.append({DropZoneKind::agent, QStringLiteral("An Claude"), QStringLiteral("Mit der nächsten Nachricht"),
                      QStringLiteral("sparkles")});
    return zones;
}

QList<QUrl> droppedFiles(const QList<QUrl>& urls)
{
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()
            && url.toLocalFile().startsWith(QLatin1Char('/')))
            files.append(url);
    }
    return files;
}

QString shelfToastText(qsizetype dropped)
{
    return QString::number(dropped) + QStringLiteral(" in der Ablage");
}

Toast nothingDroppedToast()
{
    return Toast(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Nichts abgelegt: Das Programm hat keine Datei übergeben."),
                 true);
}

QString clipboardEmptyText(const QString& query, const QString& notice)
{
    if (!query.isEmpty())
        return QStringLiteral("Nichts gefunden.");
    return notice.isEmpty() ? QStringLiteral("Noch nichts kopiert.") : notice;
}

QString captureHelp(const QString& title, const std::optional<QString>& shortcutDisplay)
{
    if (!shortcutDisplay || shortcutDisplay->isEmpty())
        return title;
    return title + QStringLiteral(" (") + *shortcutDisplay + QLatin1Char(')');
}

} // namespace IslandContent
