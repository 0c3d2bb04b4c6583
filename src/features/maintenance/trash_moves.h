#pragma once

#include "kit/export.h"

#include "features/maintenance/service/maintenance_files.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One clean-up run of the cleaner or the uninstaller: each chosen item is
/// tested once more and moved to the Trash, failures are collected, and the
/// outcome is one German line. Main thread.
class TrashMoves {
public:
    /// Moves the item when `allowed` holds and it is still the measured
    /// object; where it landed in the Trash, or nothing after a failure.
    std::optional<QString> move(const MaintenanceFile& file, bool allowed);
    /// Drops the moved items from the list and from the selection.
    void apply(QList<MaintenanceFile>& items, QSet<QString>& selected) const;
    /// "2" + `movedSentence`, then " Nicht verschoben: " and the failures.
    QString message(const QString& movedSentence) const;

private:
    QSet<QString> m_moved;
    QStringList m_failures;
};

QUELLIX_EXPORT_END
