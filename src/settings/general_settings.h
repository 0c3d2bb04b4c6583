#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class BackupUI;
class Prefs;
class QCheckBox;
class QLabel;
class SettingsShell;

/// The pane of the page "Allgemein": launch at login, the ways to the module
/// manager and back into the welcome window, backup export and import, and
/// the privacy summary. Main thread only.
class GeneralSettings final : public QWidget {
    Q_OBJECT
public:
    /// The login item, the module manager and the welcome window are the
    /// shell's; backups go through the program's BackupUI.
    GeneralSettings(Prefs& prefs, SettingsShell& shell, QWidget* parent = nullptr);
    GeneralSettings(Prefs& prefs, SettingsShell& shell, BackupUI& backup, QWidget* parent = nullptr);

    /// Makes the enabled modules the welcome window's preselection, puts it
    /// at its first step and opens it.
    void reopenSetup();

    QCheckBox* loginToggle() const { return m_login; }
    QLabel* loginError() const { return m_loginError; }
    QLabel* backupMessage() const { return m_backupMessage; }

private:
    Prefs& m_prefs;
    SettingsShell& m_shell;
    BackupUI& m_backup;
    QCheckBox* m_login = nullptr;
    QLabel* m_loginError = nullptr;
    QLabel* m_backupMessage = nullptr;
};

QUELLIX_EXPORT_END
