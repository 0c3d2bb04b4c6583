#include "features/maintenance/cleaner_store.h"

#include "features/maintenance/maintenance_rows.h"
#include "features/maintenance/rules/maintenance_rules.h"
#include "features/maintenance/trash_moves.h"
#include "platform/desktop_open.h"
#include "platform/file_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

CleanerStore::CleanerStore(MaintenanceConfirm confirm, std::function<QStringList()> roots, QObject* parent)
    : QObject(parent), m_confirm(std::move(confirm)), m_roots(std::move(roots))
{
}

CleanerStore& CleanerStore::shared()
{
    static auto* instance = new CleanerStore;
    return *instance;
}

void CleanerStore::setSelected(const QString& path, bool on)
{
    if (MaintenanceRows::toggle(m_selected, path, on))
        Q_EMIT changed();
}

void CleanerStore::setOlderThanDays(int days)
{
    days = std::clamp(days, 1, 365);
    if (days == m_days)
        return;
    m_days = days;
    Q_EMIT changed();
}

QList<MaintenanceFile> CleanerStore::findOld(const QStringList& roots, const QDateTime& cutOff)
{
    QList<MaintenanceFile> found;
    for (const QString& root : roots) {
        const QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::Name);
        for (const QString& name : names) {
            const QString item = QDir::cleanPath(root) + QLatin1Char('/') + name;
            // What the running program uses is not old, whatever its dates.
            if (!MaintenanceRules::isCleanerCandidate(item, roots) || MaintenanceFiles::isOwnCache(item))
                continue;
            const std::optional<MaintenanceFile> file = MaintenanceFiles::inspect(item);
            if (file && file->complete && (!file->modified.isValid() || file->modified < cutOff))
                found.append(*file);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const MaintenanceFile& a, const MaintenanceFile& b) { return a.bytes > b.bytes; });
    return found;
}

void CleanerStore::scan()
{
    if (m_busy)
        return;
    m_busy = true;
    m_selected.clear();
    m_message.reset();
    Q_EMIT changed();
    const QStringList roots = m_roots();
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(-qint64(m_days) * 24 * 3600);
    QPointer<CleanerStore> self(this);
    QThreadPool::globalInstance()->start([self, roots, cutOff] {
        const QList<MaintenanceFile> found = findOld(roots, cutOff);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, found] {
                if (!self)
                    return;
                self->m_items = found;
                self->m_message = QString::number(found.size())
                    + QStringLiteral(" vollständig lesbare, alte Cache-/Log-Ordner gefunden. Nichts vorausgewählt.");
                self->m_busy = false;
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    });
}

void CleanerStore::trashSelected()
{
    QList<MaintenanceFile> chosen;
    for (const MaintenanceFile& f : m_items)
        if (m_selected.contains(f.path))
            chosen.append(f);
    if (m_busy || chosen.isEmpty())
        return;
    QStringList paths;
    for (const MaintenanceFile& f : chosen)
        paths.append(f.path);
    if (!m_confirm(QString::number(chosen.size()) + QStringLiteral(" Cache-/Log-Ordner in den Papierkorb?"),
                   MaintenanceAlert::withPaths(
                       QStringLiteral("Beende betroffene Apps zuerst. Dateien werden nicht endgültig gelöscht."), paths),
                   QStringLiteral("In den Papierkorb")))
        return;
    m_busy = true;
    Q_EMIT changed();

    TrashMoves moves;
    for (const MaintenanceFile& f : chosen) {
        const QStringList roots = m_roots();
        bool allowed = MaintenanceRules::isCleanerCandidate(f.path, roots) && !MaintenanceFiles::isOwnCache(f.path);
        if (allowed) {
            // Through a link the parent may now lie elsewhere than the roots.
            const QString parent = MaintenanceFiles::resolved(QFileInfo(f.path).absolutePath());
            allowed = std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
                const QString r = MaintenanceFiles::resolved(root);
                return !r.isEmpty() && r == parent;
            });
        }
        if (const std::optional<QString> landed = moves.move(f, allowed))
            m_trashResults.append(*landed);
    }
    moves.apply(m_items, m_selected);
    m_message = moves.message(QStringLiteral(" Ordner im Papierkorb."));
    m_busy = false;
    Q_EMIT changed();
}

void CleanerStore::revealTrash()
{
    if (!m_trashResults.isEmpty()) {
        FileManager::showItems({QUrl::fromLocalFile(m_trashResults.last())});
        return;
    }
    const QString trash = MaintenanceFiles::xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"))
        + QStringLiteral("/Trash/files");
    DesktopOpen::open(QUrl::fromLocalFile(trash));
}
