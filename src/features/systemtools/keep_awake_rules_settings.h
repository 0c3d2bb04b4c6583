#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class KeepAwakeRulesService;
class Prefs;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class SystemToolPreferences;

/// The keep-awake page: whether the computer is kept awake now and why, a
/// manual timer to start and stop, the automatic rules and the applications
/// whose running keeps it awake. The rules are saved as they are switched;
/// the timer's minutes belong to the pane and start at 60 each time.
/// Main thread only.
class KeepAwakeRulesSettings final : public QWidget {
    Q_OBJECT
public:
    /// Picks an installed application and gives its desktop id; nothing
    /// when the user cancels or the choice is not an application.
    using AppChooser = std::function<std::optional<QString>(QWidget* parent)>;

    explicit KeepAwakeRulesSettings(Prefs& prefs, QWidget* parent = nullptr);
    KeepAwakeRulesSettings(KeepAwakeRulesService& service, SystemToolPreferences& prefs, AppChooser chooser,
                           QWidget* parent = nullptr);

    static constexpr int minMinutes = 1;
    static constexpr int maxMinutes = 1440;
    static constexpr int defaultMinutes = 60;

    /// The chooser of the program: a file dialog over the applications
    /// folders, taking only a .desktop file of an installed application.
    static std::optional<QString> chooseInstalledApp(QWidget* parent);

private:
    /// The status, the minutes, start and stop, until when, and what went wrong.
    QGroupBox* buildTimerBox();
    /// "Wachhalten starten" and "Timer stoppen".
    QHBoxLayout* buildTimerButtons();
    /// The automatic rules, the applications and the button adding one.
    QGroupBox* buildRulesBox();
    void refreshTimer();
    void rebuildApps();

    KeepAwakeRulesService& m_service;
    SystemToolPreferences& m_prefs;
    AppChooser m_chooser;
    QLabel* m_status;
    QSpinBox* m_minutes;
    QPushButton* m_start;
    QPushButton* m_stop;
    QLabel* m_untilLabel;
    QLabel* m_until;
    QLabel* m_error;
    QVBoxLayout* m_apps;
};

QUELLIX_EXPORT_END
