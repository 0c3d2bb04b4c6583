#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QLineEdit;
class QVBoxLayout;
class TodayStore;

/// The island's to-do tile: today's first three open tasks, each ticked off
/// with a click, their count, and a field that adds a task. Main thread only.
class TodoTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    static constexpr int shown = 3;

    explicit TodoTile(TodayStore& today, QWidget* parent = nullptr);

private:
    void refresh();

    TodayStore& m_today;
    QLabel* m_count;
    QVBoxLayout* m_rows;
    QLineEdit* m_field;
    /// Why the title in the field was not added; hidden otherwise.
    QLabel* m_notSaved;
};

QUELLIX_EXPORT_END
