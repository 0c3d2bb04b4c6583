#pragma once

#include "kit/export.h"

#include <QMessageBox>
#include <QString>

class QWidget;

QUELLIX_EXPORT_BEGIN

namespace ConfirmDialog {

/// Asks before an action that cannot be taken back (quitting a program at
/// once, emptying the trash, replacing the data). «Abbrechen» is the default
/// and the Escape button, so Return alone never does the harm; true only when
/// the acting button was pressed. The acting button has a key of its own:
/// Alt and the letter after a "&" in `accept`, else its first letter. Main
/// thread; runs a modal loop.
bool askDestructive(QWidget* parent, const QString& title, const QString& text, const QString& informative,
                    const QString& accept, QMessageBox::Icon icon = QMessageBox::Warning);

} // namespace ConfirmDialog

QUELLIX_EXPORT_END
