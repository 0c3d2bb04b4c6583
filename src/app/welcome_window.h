#pragma once

#include "kit/export.h"

#include "kit/module.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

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
        /// The island's shortcut as the user reads it ("Strg+Alt+Super+I").
        std::function<QString()> islandShortcut;
    };
    WelcomeView(Prefs& prefs, Actions actions, QWidget* parent = nullptr);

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
    QWidget* overviewStep();
    QWidget* selectionStep();
    QWidget* permissionsStep();
    QWidget* readyStep();

    Prefs& m_prefs;
    Actions m_actions;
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
