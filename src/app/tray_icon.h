#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class MenuBarContent;

/// The menu-bar item: a tray icon (StatusNotifierItem) whose menu is built
/// anew each time it opens. Without a tray host, menu() is still there for the
/// island's context menu. Main thread only.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    /// Shows the icon when the desktop has a tray; the menu exists either way.
    void show();
    QMenu* menu() const { return m_menu.get(); }
    /// The menu of the application's tray item, for the island's context
    /// menu where no tray exists; none before the application started.
    static QMenu* sharedMenu();
    /// True when the desktop has a tray to show the icon in.
    static bool available();

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    MenuBarContent* m_content;
};
