#pragma once

#include "kit/export.h"

#include "core/shown_path.h"

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// What both screen recorders need of the desktop, the island and the clock;
/// each recorder's environment adds its own stream and the rest.
class RecordingDesk {
public:
    virtual ~RecordingDesk() = default;
    virtual bool available() const = 0;
    virtual QString unavailableReason() const = 0;
    virtual QPoint pointer() const = 0;
    /// Root pixels, the primary display first.
    virtual QList<QRect> displays() const = 0;
    virtual QString folder() const = 0;
    virtual QDateTime now() const = 0;
    virtual bool islandOpen() const = 0;
    virtual void closeIsland() = 0;
    /// Shows the file in the file manager; `done` says whether one took it.
    virtual void reveal(const QString& path, std::function<void(bool shown)> done) = 0;
    /// Writes a GIF of the movie off the main thread; `done` on the main
    /// thread with the GIF's path, or nothing.
    virtual void exportGIF(const QString& movie, std::function<void(std::optional<QString>)> done) = 0;
    /// The island's closing animation, waited for before the grab.
    virtual int islandDelayMilliseconds() const = 0;

    /// What the recorders say where no file manager shows a saved file:
    /// what was saved and where it lies ("Aufnahme gesichert: ~/Videos/…").
    static QString savedWithoutFileManager(const QString& what, const QString& path)
    {
        return QStringLiteral("%1 gesichert: %2 (kein Dateimanager zum Zeigen)").arg(what, Paths::shown(path));
    }
};

QUELLIX_EXPORT_END
