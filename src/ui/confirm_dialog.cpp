#include "ui/confirm_dialog.h"

#include <QPushButton>
#include <QWidget>

namespace ConfirmDialog {

bool askDestructive(QWidget* parent, const QString& title, const QString& text, const QString& informative,
                    const QString& accept, QMessageBox::Icon icon)
{
    QMessageBox box(parent ? parent->window() : nullptr);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informative);
    box.setIcon(icon);
    // Return is «Abbrechen»; the act has a key of its own (Alt and its first
    // letter, unless the label names another).
    QPushButton* act = box.addButton(accept.contains(QLatin1Char('&')) ? accept : QLatin1Char('&') + accept,
                                     QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.raise();
    box.activateWindow();
    box.exec();
    return box.clickedButton() == act;
}

} // namespace ConfirmDialog
