#include "app/menu_bar_content.h"

#include <QApplication>
#include <QMenu>

MenuBarContent::MenuBarContent(QObject* parent) : QObject(parent) {}

void MenuBarContent::build(QMenu* menu)
{
    menu->clear();
    QAction* quit = menu->addAction(QStringLiteral("Quellix beenden"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
}
