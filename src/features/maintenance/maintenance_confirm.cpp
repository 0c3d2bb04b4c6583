#include "features/maintenance/maintenance_confirm.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace MaintenanceAlert {

bool ask(const QString& title, const QString& text, const QString& proceed)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("maintenanceConfirm"));
    box.setInformativeText(text);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(proceed, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QString withPaths(const QString& text, const QStringList& paths)
{
    return text + QStringLiteral("\n\n") + paths.join(QLatin1Char('\n'));
}

} // namespace MaintenanceAlert
