#pragma once

#include "kit/export.h"

#include "kit/module.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class HotKeys;
class Prefs;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

/// The first-run window: four steps that introduce the suite, choose the
/// modules (by profile or one by one), show the permissions the choice needs
/// and finally switch the chosen modules on, optionally register launch at
/// login and open the island. Until "Quellix starten" nothing is switched
/// on: the choice lives in the pending selection of the settings. Main
/// thread only.
class WelcomeView final : public QWidget {
    Q_OBJECT
public:
    /// What finishing does beyond the settings; given when the view is made.
    struct Actions {
        /// Opens the island (without the keyboard) once the island module is on.
        std::function<void()> openIsland;
        /// Whether launch at login is registered.
        std::function<bool()> loginStatus;
        /// Registers or removes launch at login; the German failure, if any.
        std::function<std::optional<QString>(bool)> setLogin;
    };
    /// `keys` holds the island's shortcut and knows whether shortcuts work in
    /// this session; it must outlive the view.
    WelcomeView(Prefs& prefs, HotKeys& keys, Actions actions, QWidget* parent = nullptr);

    /// How the island is reached, as the first step says it: the tray's pulse
    /// line where there is a tray, the island at the top, and the shortcut
    /// `keys` where global shortcuts work. Where they do not, the command to
    /// bind in the desktop's own settings; while the desktop has yet to
    /// answer, nothing about a shortcut.
    static QString reachText(bool tray, std::optional<bool> shortcutsWork, const QString& keys);

    /// The headings of the four steps.
    static const QStringList& titles();
    /// "Schritt n von 4" for the step index.
    static QString counter(int step);

    /// The primary button: next step, or on the last one finish.
    void advance();
    /// "Zurück".
    void back();

    /// Shows a notice about the user's files above the steps (a settings
    /// file set aside, one that cannot be read); it stays while the window
    /// is open.
    void addNotice(const QString& text);
    QStringList notices() const { return m_notices; }

    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool on) { m_launchAtLogin = on; }
    std::optional<QString> loginError() const { return m_loginError; }

private:
    void rebuild();
    void refreshSelectionMarks();
    /// The first step's sentence on reaching the island, after the session's answer.
    void refreshReach();
    QWidget* overviewStep();
    QWidget* selectionStep();
    QWidget* permissionsStep();
    QWidget* readyStep();

    Prefs& m_prefs;
    HotKeys& m_keys;
    Actions m_actions;
    QPointer<QLabel> m_reach;
    QStringList m_notices;
    QLabel* m_noticeLabel = nullptr;
    bool m_launchAtLogin;
    std::optional<QString> m_loginError;
    int m_shownStep = -1;

    QLabel* m_heading = nullptr;
    QLabel* m_counter = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_page = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_primary = nullptr;
    QList<std::pair<ModuleSet, QLabel*>> m_profileMarks;
    QList<std::pair<Module, QCheckBox*>> m_moduleSwitches;
};

QUELLIX_EXPORT_END
