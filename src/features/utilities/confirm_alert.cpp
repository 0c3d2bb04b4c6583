#include "features/utilities/confirm_alert.h"

#include "ui/confirm_dialog.h"

namespace ConfirmAlert {

bool ask(const QString& title, const QString& text, const QString& accept)
{
    // Every question asked here is before something that cannot be taken
    // back (quitting a program, ending a server, deleting a note).
    return ConfirmDialog::askDestructive(nullptr, QStringLiteral("Quellix"), title, text, accept, QMessageBox::NoIcon);
}

} // namespace ConfirmAlert
