#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// One installed application as the launcher and the command bar list it.
/// Pure value; any thread.
struct AppEntry {
    /// Its identity: the desktop-file id ("org.gnome.Nautilus.desktop"), or
    /// for an AppImage the absolute path of the image.
    QString url;
    /// The name shown to the user, in the user's language.
    QString name;
    /// Icon theme name or absolute icon path; may be empty.
    QString iconName;

    friend bool operator==(const AppEntry&, const AppEntry&) = default;
};

namespace AppList {

/// Names in the order a file manager shows them: locale-aware, numbers by
/// their value ("9" before "10"), case only between otherwise equal names.
/// Stable, so equal names keep the order they were found in. `locale` is a
/// BCP 47 name ("de-CH"); empty means the C collation.
QList<AppEntry> sorted(QList<AppEntry> apps, const QString& locale);

/// Drops every entry whose `url` was seen before (the first one wins).
QList<AppEntry> unique(const QList<AppEntry>& apps);

/// The entries whose name contains the query, ignoring case (and, with
/// `diacritics` false, accents too), in their order; all for an empty query.
/// The query is used as typed.
QList<AppEntry> matching(const QList<AppEntry>& apps, const QString& query, bool diacritics = true, qsizetype limit = -1);

} // namespace AppList

namespace TextMatch {
/// Whether `text` contains `query`, ignoring case and, with `diacritics`
/// false, accents ("Ä" matches "a"). An empty query is contained in anything.
bool contains(const QString& text, const QString& query, bool diacritics = false);
} // namespace TextMatch

QUELLIX_EXPORT_END
