#include "features/today/views/minutes_stepper.h"
#include "ui/control_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

MinutesStepper::MinutesStepper(int minutes, QWidget* parent) : QWidget(parent), m_value(minimum)
{
    setObjectName(QStringLiteral("focusStepper"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label, 1);
    m_minus = new QToolButton(this);
    m_minus->setText(QStringLiteral("−"));
    m_minus->setAccessibleName(QStringLiteral("5 Minuten weniger"));
    m_plus = new QToolButton(this);
    m_plus->setText(QStringLiteral("+"));
    m_plus->setAccessibleName(QStringLiteral("5 Minuten mehr"));
    row->addWidget(m_minus);
    row->addWidget(m_plus);
    const auto stepBy = [this](int delta) {
        const int next = std::clamp(m_value + delta, minimum, maximum);
        if (next == m_value)
            return;
        m_value = next;
        refresh();
        Q_EMIT stepped(m_value);
    };
    ControlAction::onClick(m_minus, [stepBy] { stepBy(-step); });
    ControlAction::onClick(m_plus, [stepBy] { stepBy(step); });
    setValue(minutes);
}

void MinutesStepper::setValue(int minutes)
{
    m_value = std::clamp(minutes, minimum, maximum);
    refresh();
}

QString MinutesStepper::labelText() const
{
    return QStringLiteral("Fokusdauer: %1 Minuten").arg(m_value);
}

void MinutesStepper::refresh()
{
    m_label->setText(labelText());
    m_minus->setEnabled(m_value > minimum);
    m_plus->setEnabled(m_value < maximum);
}
