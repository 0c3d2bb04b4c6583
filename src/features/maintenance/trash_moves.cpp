#include "features/maintenance/trash_moves.h"

std::optional<QString> TrashMoves::move(const MaintenanceFile& file, bool allowed)
{
    if (!allowed || !MaintenanceFiles::sameItem(file)) {
        m_failures.append(file.name() + QStringLiteral(" wurde verändert"));
        return std::nullopt;
    }
    QString error;
    const std::optional<QString> landed = MaintenanceFiles::moveToTrash(file.path, &error);
    if (!landed) {
        m_failures.append(file.name() + QStringLiteral(": ") + error);
        return std::nullopt;
    }
    m_moved.insert(file.path);
    return landed;
}

void TrashMoves::apply(QList<MaintenanceFile>& items, QSet<QString>& selected) const
{
    items.removeIf([this](const MaintenanceFile& f) { return m_moved.contains(f.path); });
    for (const QString& path : m_moved)
        selected.remove(path);
}

QString TrashMoves::message(const QString& movedSentence) const
{
    QString text = QString::number(m_moved.size()) + movedSentence;
    if (!m_failures.isEmpty())
        text += QStringLiteral(" Nicht verschoben: ") + m_failures.join(QStringLiteral("; "));
    return text;
}
