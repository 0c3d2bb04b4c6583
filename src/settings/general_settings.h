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

/// The pane of the page "Allgemein": launch at login, the ways to the module
/// manager and back into the welcome window, backup export and import, and
/// the privacy summary. Main thread only.
class GeneralSettings final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettings(Prefs& prefs, QWidget* parent = nullptr);
    GeneralSettings(Prefs& prefs, BackupUI& backup, QWidget* parent = nullptr);

    /// Makes the enabled modules the welcome window's preselection, puts it
    /// at its first step and opens it.
    void reopenSetup();

    QCheckBox* loginToggle() const { return m_login; }
    QLabel* loginError() const { return m_loginError; }
    QLabel* backupMessage() const { return m_backupMessage; }

private:
    Prefs& m_prefs;
    BackupUI& m_backup;
    QCheckBox* m_login = nullptr;
    QLabel* m_loginError = nullptr;
    QLabel* m_backupMessage = nullptr;
};

QUELLIX_EXPORT_END
