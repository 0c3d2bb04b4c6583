#include "app/tray_icon.h"

#include "app/menu_bar_content.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_content(new MenuBarContent(this))
{
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { m_content->build(m_menu.get()); });
    m_content->build(m_menu.get());
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::show()
{
    if (m_icon)
        return;
    m_icon = std::make_unique<QSystemTrayIcon>();
    m_icon->setIcon(QIcon::fromTheme(QStringLiteral("quellix"), QIcon::fromTheme(QStringLiteral("applications-utilities"))));
    m_icon->setToolTip(QStringLiteral("Quellix"));
    m_icon->setContextMenu(m_menu.get());
    m_icon->show();
}
