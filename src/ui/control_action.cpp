#include "ui/control_action.h"

#include <QAbstractButton>
#include <QWidget>

namespace ControlAction {

namespace {
constexpr const char* boundProperty = "quellixControlAction";

bool bind(QAbstractButton* control, bool present)
{
    if (!control)
        return false;
    control->setProperty(boundProperty, present);
    if (!present)
        control->setVisible(false);
    return present;
}
} // namespace

void onClick(QAbstractButton* control, std::function<void()> action)
{
    if (bind(control, bool(action)))
        QObject::connect(control, &QAbstractButton::clicked, control, [action = std::move(action)] { action(); });
}

void onToggle(QAbstractButton* control, std::function<void(bool)> action)
{
    if (bind(control, bool(action)))
        QObject::connect(control, &QAbstractButton::toggled, control,
                         [action = std::move(action)](bool on) { action(on); });
}

bool hasAction(const QWidget* control)
{
    return control && control->property(boundProperty).toBool();
}

QList<QAbstractButton*> visibleWithoutAction(const QWidget* root)
{
    QList<QAbstractButton*> out;
    if (!root)
        return out;
    const QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        // Visible on screen: shown itself and every parent up to the root.
        if (b->isVisibleTo(root) && root->isVisible() && b->width() > 0 && b->height() > 0 && !hasAction(b))
            out.append(b);
    }
    return out;
}

} // namespace ControlAction
