#pragma once

#include "kit/export.h"

#include <QList>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QAbstractButton;
class QWidget;

/// Binds a control to what it does. Every button a user can see goes
/// through here: the action is given when the control is made, and a control
/// whose action is empty (its feature is not there) is hidden instead of
/// doing nothing. Main thread only.
namespace ControlAction {

/// Runs `action` on every click.
void onClick(QAbstractButton* control, std::function<void()> action);
/// Runs `action` with the new state whenever the control is toggled.
void onToggle(QAbstractButton* control, std::function<void(bool)> action);
/// The control was bound to a non-empty action here.
bool hasAction(const QWidget* control);
/// The buttons below `root` that a user can see now and that have no action.
QList<QAbstractButton*> visibleWithoutAction(const QWidget* root);

} // namespace ControlAction

QUELLIX_EXPORT_END
