#pragma once

// The island's menu on the real program, as a user reaches it without a
// tray: a right click on the closed pill, then the entry OCR reads there.

#include "x11_tools.h"

#include <QMap>
#include <QPair>
#include <QTemporaryDir>

namespace IslandMenu {

/// Whether the island is closed: its window is as low as the pill.
inline bool islandClosed()
{
    const QString id = X11Tools::windowNamed(QStringLiteral("Quellix Insel"));
    return !id.isEmpty() && X11Tools::screenRect(id).height() < 100;
}

/// The lines OCR reads in an area of the screen, each with its box on the screen.
inline QList<QPair<QString, QRect>> linesOnScreen(const QRect& area)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("area.png"));
    constexpr int scale = 3;
    const QImage shot = X11Tools::grabScreen(area).convertToFormat(QImage::Format_Grayscale8);
    if (!shot.scaled(shot.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(picture))
        return {};
    const QString tsv = X11Tools::run(QStringLiteral("tesseract"), {picture, QStringLiteral("-"), QStringLiteral("-l"),
                                                                     QStringLiteral("deu"), QStringLiteral("tsv")});
    // Words by line: block, paragraph and line number name a line.
    QMap<QString, QPair<QString, QRect>> lines;
    for (const QString& row : tsv.split(QLatin1Char('\n'))) {
        const QStringList f = row.split(QLatin1Char('\t'));
        if (f.size() < 12 || f.at(0) != QLatin1String("5") || f.at(11).trimmed().isEmpty())
            continue;
        const QString key = f.at(2) + u'.' + f.at(3) + u'.' + f.at(4);
        const QRect box(f.at(6).toInt() / scale, f.at(7).toInt() / scale, f.at(8).toInt() / scale, f.at(9).toInt() / scale);
        auto& line = lines[key];
        line.first += (line.first.isEmpty() ? QString() : QStringLiteral(" ")) + f.at(11);
        line.second = line.second.isNull() ? box : line.second.united(box);
    }
    QList<QPair<QString, QRect>> found;
    for (const auto& [text, box] : std::as_const(lines))
        found.append({text, box.translated(area.topLeft())});
    return found;
}

/// Where the line OCR reads starting with `start` is, or nothing; `read`
/// gets every line read, for a failure to show.
inline QRect lineOnScreen(const QRect& area, const QString& start, QStringList* read = nullptr)
{
    const QList<QPair<QString, QRect>> lines = linesOnScreen(area);
    if (read)
        read->clear();
    for (const auto& [text, box] : lines) {
        if (read)
            read->append(text);
        if (X11Tools::bare(text).startsWith(X11Tools::bare(start)))
            return box;
    }
    return {};
}

/// The island's menu, with a right click on the closed pill (there is
/// no tray here); the area it shows in.
inline QRect openMenu(const QRect& screen)
{
    X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    X11Tools::pointTo(screen.center().x(), 400);
    if (!X11Tools::waitFor(islandClosed))
        return {};
    const QPoint at(screen.center().x(), screen.top() + 6);
    X11Tools::clickAt(at, 3);
    // The menu opens at the pointer, light where the island is black.
    const QRect probe(at + QPoint(2, 20), QSize(8, 8));
    if (!X11Tools::waitFor([&] { return QColor(X11Tools::grabScreen(probe).pixel(4, 4)).lightness() > 200; }))
        return {};
    const QRect area(at, QSize(420, screen.height() - at.y()));
    X11Tools::settled([&] { return X11Tools::grabScreen(area); });
    return area;
}

/// Picks an entry of the island's menu, where it reads it.
/// A right click the pill gets while it still settles after the last
/// window closed, or a menu OCR misreads, is tried again (three times);
/// what the entry opens is the test's verdict.
inline bool openFromMenu(const QRect& screen, const QString& entry)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QRect menu = openMenu(screen);
        if (menu.isEmpty()) {
            qInfo("attempt %d: the island's menu did not open", attempt);
            continue;
        }
        const QRect line = lineOnScreen(menu, entry);
        X11Tools::keepShot(menu, "island_menu.png");
        if (line.isEmpty()) {
            qInfo("attempt %d: «%s» not read in the menu", attempt, qPrintable(entry));
            X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            continue;
        }
        X11Tools::clickAt(line.center(), 1, 150);
        return true;
    }
    return false;
}

} // namespace IslandMenu
