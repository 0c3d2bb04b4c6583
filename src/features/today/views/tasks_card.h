#pragma once

#include "kit/export.h"

#include "features/today/rules/today_data.h"
#include "features/today/views/today_card.h"

#include <optional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class TodayStore;

/// The day's tasks: open ones first, then those done today, each with its
/// done button and, while open, a bell menu of reminder presets and
/// "Löschen"; a field under the list adds a task on Return. Every change goes
/// through the store; the card keeps only the text being typed.
/// Main thread only.
class TasksCard final : public TodayCard {
    Q_OBJECT
public:
    explicit TasksCard(TodayStore& store, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* notSavedLine() const { return m_notSaved; }
    /// The row widgets, in order (tests).
    QList<QWidget*> rows() const;
    /// The bell menu of an open task's row (tests); none for a done task.
    static QMenu* reminderMenu(QWidget* row);
    /// "Erinnern", or "Erinnerung Mo., 18:00" in the store's zone.
    static QString reminderHelp(const TaskItem& task, const QTimeZone& zone);

private:
    void rebuild(bool force);
    QWidget* row(const TaskItem& task);

    TodayStore& m_store;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QLineEdit* m_field;
    /// Why the title in the field was not added; hidden otherwise.
    QLabel* m_notSaved;
    std::optional<QList<TaskItem>> m_shown;
};

QUELLIX_EXPORT_END
