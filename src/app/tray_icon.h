#pragma once

#include "kit/export.h"

#include <QColor>
#include <QIcon>
#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

class QMenu;
class QSystemTrayIcon;
class MenuBarContent;

/// The menu-bar item: a tray icon whose menu is built anew each time it
/// opens. Without a tray host, menu() is still there for the island's context
/// menu. Main thread only.
///
/// Panels differ in how they show the icon: a status-notifier host
/// (StatusNotifierItem: KDE, GNOME with AppIndicator) loads it by name from
/// the icon theme and recolours the symbolic icon to its text colour; an
/// XEmbed tray (XFCE, tint2, older panels) shows the picture as it is, so the
/// picture is drawn in the colour that stands out on the panel.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    /// Shows the icon when the desktop has a tray; the menu exists either way.
    void show();
    QMenu* menu() const { return m_menu.get(); }
    /// A message beside the icon (the desktop's notification); false when no
    /// icon is shown.
    bool showMessage(const QString& text);
    /// True when the desktop has a tray to show the icon in.
    static bool available();

    /// True when a status-notifier host runs on the session bus (the tray
    /// then loads icons by name).
    static bool statusNotifierHost();
    /// The colour of the picture: light, unless the desktop's colour scheme
    /// says its panels are light.
    static QColor pictureColour(bool lightPanel);
    /// The symbolic theme icon (with the picture where the theme lacks it)
    /// for hosts that load by name, else the picture.
    static QIcon icon(bool namedIconHost, bool lightPanel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshIcon();
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    MenuBarContent* m_content;
    /// The icon is a status-notifier item (else an XEmbed window).
    bool m_statusNotifier = false;
    /// Its host recolours a symbolic icon loaded by name.
    bool m_namedIconHost = false;
    /// The window system's time of the left press being delivered now, 0
    /// outside a delivery (a panel that reports clicks over D-Bus).
    quint32 m_pressTime = 0;
};

QUELLIX_EXPORT_END
