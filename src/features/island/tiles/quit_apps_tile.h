#pragma once

#include "kit/export.h"

#include "features/island/tiles/rules/quit_apps_rules.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class DesktopEntries;
class ProcessHandle;
class QScrollArea;
class QVBoxLayout;
class WindowSystem;
class TileTextButton;

/// The island's quit-apps tile: the running applications (one per process
/// with a task-bar window), each asked to close its windows (×) or ended at
/// once after a question (bolt), and "Andere", which asks all but the
/// frontmost one. The list follows the window manager's client list. Main
/// thread only.
class QuitAppsTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    /// Asks whether to end the application at once; true for "Sofort beenden".
    using Confirm = std::function<bool(QWidget* parent, const QString& name)>;
    /// The process in front now (0 when none or ours).
    using Frontmost = std::function<qint64()>;

    QuitAppsTile(WindowSystem& windows, DesktopEntries& entries, Frontmost frontmost, Confirm confirm,
                 QWidget* parent = nullptr);
    ~QuitAppsTile() override;

    const QList<QuitAppsRules::App>& apps() const { return m_apps; }
    /// The standard question: a modal dialog with "Sofort beenden" and "Abbrechen".
    static bool askForceQuit(QWidget* parent, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    void rebuild();
    /// The list shows whole rows only; the rest scroll into view.
    void fitRows();
    void quit(const QuitAppsRules::App& app);
    void forceQuit(const QuitAppsRules::App& app);

    WindowSystem& m_windows;
    DesktopEntries& m_entries;
    Frontmost m_frontmost;
    Confirm m_confirm;
    QList<QuitAppsRules::App> m_apps;
    /// Taken when a process is first listed; a kill goes through it only.
    QHash<qint64, std::shared_ptr<ProcessHandle>> m_handles;
    TileTextButton* m_others;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rows;
};

QUELLIX_EXPORT_END
