#include "features/maintenance/maintenance_confirm.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace MaintenanceAlert {

std::unique_ptr<QMessageBox> box(const QString& title, const QString& text, const QString& proceed)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, title, title, QMessageBox::NoButton,
                                             QApplication::activeWindow());
    box->setObjectName(QStringLiteral("maintenanceConfirm"));
    box->setInformativeText(text);
    box->setTextFormat(Qt::PlainText);
    box->addButton(proceed, QMessageBox::AcceptRole);
    QPushButton* no = box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    return box;
}

bool ask(const QString& title, const QString& text, const QString& proceed)
{
    const std::unique_ptr<QMessageBox> question = box(title, text, proceed);
    question->exec();
    const QAbstractButton* clicked = question->clickedButton();
    return clicked && question->buttonRole(const_cast<QAbstractButton*>(clicked)) == QMessageBox::AcceptRole;
}

QString withPaths(const QString& text, const QStringList& paths)
{
    return text + QStringLiteral("\n\n") + paths.join(QLatin1Char('\n'));
}

} // namespace MaintenanceAlert
