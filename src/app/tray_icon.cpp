#include "app/tray_icon.h"

#include "app/menu_bar_content.h"
#include "ui/quellix_mark.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
QMenu* g_menu = nullptr;
}

QMenu* TrayIcon::sharedMenu() { return g_menu; }

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_content(new MenuBarContent(this))
{
    g_menu = m_menu.get();
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { m_content->build(m_menu.get()); });
    m_content->build(m_menu.get());
}

TrayIcon::~TrayIcon()
{
    if (g_menu == m_menu.get())
        g_menu = nullptr;
}

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::show()
{
    // Without a tray host (stock GNOME) the island's context menu offers the
    // same menu, and the welcome window tells how to get a tray.
    if (m_icon || !available())
        return;
    m_icon = std::make_unique<QSystemTrayIcon>();
    m_icon->setIcon(QuellixMark::menuBarImage(15));
    m_icon->setToolTip(QStringLiteral("Quellix"));
    m_icon->setContextMenu(m_menu.get());
    m_icon->show();
}
