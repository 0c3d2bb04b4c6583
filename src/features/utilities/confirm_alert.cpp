#include "features/utilities/confirm_alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace ConfirmAlert {

bool ask(const QString& title, const QString& text, const QString& accept)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Quellix"));
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(text);
    QPushButton* act = box.addButton(accept, QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(act);
    box.activateWindow();
    box.exec();
    return box.clickedButton() == act;
}

} // namespace ConfirmAlert
