#pragma once

#include "kit/export.h"

#include "kit/permission.h"

#include <QStringList>
#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QPushButton;

/// Where this desktop lets the user grant a permission: a settings panel to
/// open. Linux desktops keep no per-program switches for most permissions.
struct PermissionGrant {
    QString program;
    QStringList arguments;
};

/// What the desktop's portal offers of the screen in this session: a
/// portal is there for any program to call, but carries an interface only
/// where one of its backends serves it.
struct PortalScreenOffer {
    bool screenshot = false;
    bool screenCast = false;
};

/// One permission in a row: its name and what it is for, whether it needs a
/// grant on this desktop, and "Öffnen…" for the desktop's settings panel when
/// one exists. The state is read afresh whenever the application becomes
/// active again (the user may come back from the desktop's settings). Used
/// by the permissions pane, other panes and the welcome window. Main thread.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionRow(Permission permission, QWidget* parent = nullptr);

    /// The one probe of the program: the desktop's settings panel for the
    /// permission, or nothing when nothing needs granting here. Reads
    /// XDG_CURRENT_DESKTOP and the PATH at every call.
    static std::optional<PermissionGrant> grant(Permission permission);

    Permission permission() const { return m_permission; }
    /// Raised by one on every activation of the application.
    int tick() const { return m_tick; }
    /// "Erlaubt" while nothing needs granting; no answer where a grant is
    /// made in the desktop's settings (there is no way to ask for its state).
    std::optional<bool> allowed() const { return m_allowed; }
    /// Reads the probe again and redraws.
    void refresh();
    using ScreenOffer = PortalScreenOffer;
    /// What a row with nothing to grant says: in a Wayland session the
    /// features behind accessibility (keys typed and watched, other windows
    /// moved) need X11, and the desktop asks itself before the screen is
    /// shared, where its portal offers that (`offer`); empty where nothing
    /// stands in the way.
    static QString withoutGrant(Permission permission, bool wayland, ScreenOffer offer = {});

private:
    /// Shows what stands in the way (empty: nothing).
    void showHindrance(const QString& hindrance);
    /// Asks the portal for its screen interfaces, then shows the answer.
    void askScreenOffer();
    Permission m_permission;
    /// Raised by every question to the portal: an older answer is dropped.
    int m_asked = 0;
    /// The portal has answered once.
    bool m_offerKnown = false;
    int m_tick = 0;
    std::optional<bool> m_allowed;
    std::optional<PermissionGrant> m_grant;
    QLabel* m_mark = nullptr;
    QLabel* m_none = nullptr;
    QPushButton* m_open = nullptr;
};

QUELLIX_EXPORT_END
