#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Which new files the screenshot shelf offers: the rules of its folder
/// watch, without the watching. Pure; any thread.
namespace ShelfWatch {

/// Where a file was seen: a folder that holds screenshots only (the
/// pictures folder's screenshot subfolder), or one where screenshots lie
/// among other files (pictures, home, the save folder).
enum class Folder { screenshots, mixed };

/// A PNG or JPEG by its name; hidden files (temporaries) never count.
bool isImageName(const QString& name);
/// The names the common desktop tools give their screenshots (GNOME in
/// English and German, KDE, Xfce, scrot, flameshot and our own).
bool isToolName(const QString& name);
/// Whether a closed file in such a folder is a screenshot by its name.
bool counts(Folder folder, const QString& name);

struct Candidate {
    QString path;
    QDateTime born;
};

/// One pass over files that were just closed: those born after `started`
/// less one second and not yet `seen` are candidates; all of them join
/// `seen`, and the newest (the first of equal ones) is the one to show.
std::optional<QString> pick(const QList<Candidate>& files, const QDateTime& started, QSet<QString>& seen);

} // namespace ShelfWatch

QUELLIX_EXPORT_END
