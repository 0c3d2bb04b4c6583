#pragma once

#include "kit/export.h"

#include "features/maintenance/maintenance_confirm.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DiskImages;

/// Installs an application that comes in a disk image (ISO or IMG), as a
/// user would copy it out: the image is opened read-only, the AppImages at
/// its top level are offered, the one picked is copied into ~/Applications
/// (or /opt) without ever replacing anything, and the image is ejected
/// again. Nothing is run or started. Main thread; the disk service and the
/// copy work off it.
class DiskImageInstaller final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        /// nullptr: the desktop's disk service.
        DiskImages* images = nullptr;
        /// Asks for an image; empty when cancelled.
        std::function<QString()> chooseImage;
        MaintenanceConfirm confirm;
        /// Shows a file selected in the file manager.
        std::function<void(const QString& path)> reveal;
        /// The user's home folder (~/Applications is below it).
        QString home;
        /// The folder for every user.
        QString sharedFolder = QStringLiteral("/opt");
    };

    static DiskImageInstaller& shared();
    explicit DiskImageInstaller(Parts parts, QObject* parent = nullptr);

    /// The AppImages at the top of the opened image, in the order found.
    const QStringList& apps() const { return m_apps; }
    /// The mount points this program opened; only these are ejected.
    const QStringList& ownedMounts() const { return m_owned; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& installedApp() const { return m_installed; }
    bool installForCurrentUser() const { return m_forCurrentUser; }
    void setInstallForCurrentUser(bool on);

    void chooseDiskImage();
    /// Asks, then copies one of apps().
    void install(const QString& app);
    void eject();
    void revealInstalled();

    /// The AppImages directly in `folder` (no links, nothing below). Any thread.
    static QStringList topLevelApps(const QString& folder);
    /// Copies `app` to `target` through a hidden staging copy beside it,
    /// never replacing what is there; empty on success, else the reason.
    /// Any thread.
    static QString copyWithoutReplacing(const QString& app, const QString& target);

Q_SIGNALS:
    void changed();

private:
    DiskImages& images() const;
    void setMessage(const QString& message);

    Parts m_parts;
    QStringList m_apps;
    QStringList m_owned;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::optional<QString> m_installed;
    bool m_forCurrentUser = true;
};

QUELLIX_EXPORT_END
