#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class WindowTools;
class WindowToolPreferences;

/// The page of the window tools: the switcher, task-bar previews and click,
/// window control by pointer, the hover delay and the excluded applications,
/// each control bound to one setting; the tools' last notice below. Main
/// thread only.
class WindowToolsSettings final : public QWidget {
    Q_OBJECT
public:
    explicit WindowToolsSettings(Prefs& prefs, QWidget* parent = nullptr);
    WindowToolsSettings(Prefs& prefs, WindowToolPreferences& tools, WindowTools& controller, QWidget* parent = nullptr);

    /// "0.4 Sekunden".
    static QString delayText(double seconds);

    QCheckBox* switcherToggle() const { return m_switcher; }
    QPushButton* openSwitcherButton() const { return m_openSwitcher; }
    QSlider* delaySlider() const { return m_delay; }
    QLabel* delayLabel() const { return m_delayText; }
    QComboBox* dockClick() const { return m_dockClick; }
    QPlainTextEdit* exceptions() const { return m_excluded; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* taskbarNote() const { return m_taskbarNote; }
    /// "Arbeitsflächen in fester Reihenfolge halten", shown where the desktop
    /// has a setting for it; elsewhere the notice that it keeps the order.
    QCheckBox* fixedSpacesToggle() const { return m_fixedSpaces; }
    QLabel* spacesNotice() const { return m_spacesNotice; }

private:
    /// One group box per section of the page, in page order.
    QGroupBox* buildAccess();
    QGroupBox* buildSwitcher();
    QGroupBox* buildTaskbar();
    QGroupBox* buildWindowControl();
    QGroupBox* buildSpaces();
    /// The excluded applications and the tools' notice.
    QGroupBox* buildExclusions();
    /// Each control writes its setting; the page follows the tools.
    void connectControls();
    void refresh();
    QString paneMessage() const;

    Prefs& m_prefs;
    WindowToolPreferences& m_tools;
    WindowTools& m_controller;
    QLabel* m_access = nullptr;
    QCheckBox* m_switcher = nullptr;
    QCheckBox* m_previews = nullptr;
    QPushButton* m_openSwitcher = nullptr;
    QCheckBox* m_dockPreview = nullptr;
    QComboBox* m_dockClick = nullptr;
    QLabel* m_taskbarNote = nullptr;
    QCheckBox* m_focus = nullptr;
    QCheckBox* m_edge = nullptr;
    QCheckBox* m_drag = nullptr;
    QSlider* m_delay = nullptr;
    QLabel* m_delayText = nullptr;
    QCheckBox* m_fixedSpaces = nullptr;
    QLabel* m_spacesHelp = nullptr;
    QLabel* m_spacesNotice = nullptr;
    QPlainTextEdit* m_excluded = nullptr;
    QLabel* m_message = nullptr;
    QList<QWidget*> m_controls;
};

QUELLIX_EXPORT_END
