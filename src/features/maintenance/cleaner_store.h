#pragma once

#include "kit/export.h"

#include "features/maintenance/maintenance_confirm.h"
#include "features/maintenance/service/maintenance_files.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The cache cleaner: finds old, completely readable items directly in the
/// user's cache and state folders, offers them unselected, and moves the
/// chosen ones to the Trash once confirmed, testing each again right before
/// the move. Nothing is deleted outright. Main thread only.
class CleanerStore final : public QObject {
    Q_OBJECT
public:
    /// `roots` gives the folders to look in, asked afresh on every use.
    explicit CleanerStore(MaintenanceConfirm confirm = MaintenanceAlert::ask,
                          std::function<QStringList()> roots = MaintenanceFiles::cleanerRoots,
                          QObject* parent = nullptr);
    static CleanerStore& shared();

    const QList<MaintenanceFile>& items() const { return m_items; }
    const QSet<QString>& selected() const { return m_selected; }
    void setSelected(const QString& path, bool on);
    int olderThanDays() const { return m_days; }
    /// Kept within 1 to 365.
    void setOlderThanDays(int days);
    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    /// Where moved items landed in the Trash, in the order they were moved.
    const QStringList& trashResults() const { return m_trashResults; }

    /// Looks for old items in the background; returns at once.
    void scan();
    /// Asks, then moves the selected items to the Trash.
    void trashSelected();
    /// Shows the item moved last, or the Trash folder.
    void revealTrash();

    /// The found items of the roots, largest first. Blocking; any thread.
    static QList<MaintenanceFile> findOld(const QStringList& roots, const QDateTime& cutOff);

Q_SIGNALS:
    void changed();

private:
    MaintenanceConfirm m_confirm;
    std::function<QStringList()> m_roots;
    QList<MaintenanceFile> m_items;
    QSet<QString> m_selected;
    int m_days = 7;
    bool m_busy = false;
    std::optional<QString> m_message;
    QStringList m_trashResults;
};

QUELLIX_EXPORT_END
