#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QStackedLayout;
class QVBoxLayout;
class RemindersService;

/// The island's reminders tile: the first three open tasks of the desktop's
/// task lists with when they are due, each ticked off with a click, and how
/// many more wait; without a task list the hint to set one up. Main thread
/// only.
class RemindersTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    static constexpr int shown = 3;

    RemindersTile(RemindersService& reminders, std::function<QDateTime()> now, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    RemindersService& m_reminders;
    std::function<QDateTime()> m_now;
    QStackedLayout* m_pages;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QLabel* m_footer;
};

QUELLIX_EXPORT_END
