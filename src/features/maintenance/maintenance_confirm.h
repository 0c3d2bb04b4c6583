#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class QMessageBox;

/// A modal question before a maintenance step changes something: title,
/// text and the button that goes ahead ("Abbrechen" is the other). True only
/// for the first button.
using MaintenanceConfirm = std::function<bool(const QString& title, const QString& text, const QString& proceed)>;

namespace MaintenanceAlert {

/// The question as a message box: the proceeding button is the first one
/// added, "Abbrechen" the default. Main thread.
std::unique_ptr<QMessageBox> box(const QString& title, const QString& text, const QString& proceed);
/// Asks with that box. Main thread.
bool ask(const QString& title, const QString& text, const QString& proceed);

/// "Title" and the chosen paths under the text, one per line.
QString withPaths(const QString& text, const QStringList& paths);

} // namespace MaintenanceAlert

QUELLIX_EXPORT_END
