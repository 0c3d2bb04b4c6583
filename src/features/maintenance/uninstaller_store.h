#pragma once

#include "kit/export.h"

#include "features/maintenance/maintenance_confirm.h"
#include "features/maintenance/service/maintenance_files.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The uninstaller: the user picks an AppImage in ~/Applications that a
/// desktop entry of the user names; the store lists it with the places named
/// exactly after the entry's id, selects nothing, and moves the chosen items
/// to the Trash once confirmed, testing each again right before the move.
/// Refuses while the application runs. Main thread only.
class UninstallerStore final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        MaintenanceConfirm confirm = MaintenanceAlert::ask;
        /// Whether an application with this desktop id runs now.
        std::function<bool(const QString& id)> running;
        /// The file the user picks; nothing when cancelled.
        std::function<std::optional<QString>()> choose;
    };

    explicit UninstallerStore(QObject* parent = nullptr);
    UninstallerStore(Hooks hooks, QObject* parent = nullptr);
    static UninstallerStore& shared();

    /// The program's own id, never offered.
    static QString ownID();
    /// The folders an uninstallable application lies in.
    static QStringList roots();
    /// The id of the user's desktop entry that starts `appPath` (its Exec or
    /// TryExec program), without ".desktop"; nothing when none does.
    static std::optional<QString> desktopIdOf(const QString& appPath);
    /// Where the user's desktop entries are: $XDG_DATA_HOME/applications.
    static QString entriesFolder();
    /// The German sentence that says why `app` (its entry `id`) is refused.
    static QString refusalText(MaintenanceRules::AppRefusal refusal, const QString& app, const QString& id);

    const std::optional<QString>& app() const { return m_app; }
    const std::optional<QString>& appID() const { return m_appID; }
    const QList<MaintenanceFile>& items() const { return m_items; }
    const QSet<QString>& selected() const { return m_selected; }
    void setSelected(const QString& path, bool on);
    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }

    /// Lets the user pick an AppImage, then inspects it.
    void chooseApp();
    /// Accepts or refuses one application and measures its items in the
    /// background.
    void inspectApp(const QString& path);
    /// Asks, then moves the selected items to the Trash.
    void trashSelected();

Q_SIGNALS:
    void changed();

private:
    QStringList allowed() const;

    Hooks m_hooks;
    std::optional<QString> m_app;
    std::optional<QString> m_appID;
    QList<MaintenanceFile> m_items;
    QSet<QString> m_selected;
    bool m_busy = false;
    std::optional<QString> m_message;
};

QUELLIX_EXPORT_END
