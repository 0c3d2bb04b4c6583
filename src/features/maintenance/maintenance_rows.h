#pragma once

#include "kit/export.h"

#include "features/maintenance/service/maintenance_files.h"

#include <QSet>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QCheckBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

/// Pieces the maintenance panes share. Main thread.
namespace MaintenanceRows {

/// "name · 1,2 MB", with " (Grösse unvollständig)" when asked and the count
/// is not complete.
QString title(const MaintenanceFile& file, bool markIncomplete);

/// One toggle per item, in order, with its full path below; a toggle
/// reports its path and new state.
void fill(QVBoxLayout* into, const QList<MaintenanceFile>& items, const QSet<QString>& selected, bool markIncomplete,
          const std::function<void(const QString& path, bool on)>& toggled);

/// Removes every row added by fill().
void clear(QVBoxLayout* layout);

/// Brings the rows of `box` (laid out by `into`) to the items: rebuilt when
/// the list changed (`shown` holds the paths on screen), else only the ticks.
void sync(QWidget* box, QVBoxLayout* into, const QList<MaintenanceFile>& items, const QSet<QString>& selected,
          bool markIncomplete, QStringList& shown, const std::function<void(const QString& path, bool on)>& toggled);

/// Adds or removes one path; whether the set changed.
bool toggle(QSet<QString>& selected, const QString& path, bool on);

/// "Arbeitet…" with an indeterminate bar, hidden until shown.
QWidget* progress(const QString& text);

} // namespace MaintenanceRows

QUELLIX_EXPORT_END
