#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QToolButton;

/// "Fokusdauer: 25 Minuten" with a minus and a plus button: steps of 5
/// within 5...180. Reports each step; shows what it is given.
/// Main thread only.
class MinutesStepper final : public QWidget {
    Q_OBJECT
public:
    static constexpr int step = 5;
    static constexpr int minimum = 5;
    static constexpr int maximum = 180;

    explicit MinutesStepper(int minutes, QWidget* parent = nullptr);

    int value() const { return m_value; }
    /// Shows the value (kept within the range); emits nothing.
    void setValue(int minutes);
    QString labelText() const;
    QToolButton* minusButton() const { return m_minus; }
    QToolButton* plusButton() const { return m_plus; }

Q_SIGNALS:
    /// The user stepped to a new value.
    void stepped(int minutes);

private:
    void refresh();
    int m_value;
    QLabel* m_label;
    QToolButton* m_minus;
    QToolButton* m_plus;
};

QUELLIX_EXPORT_END
