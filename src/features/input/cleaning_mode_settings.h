#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class CleaningMode;
class Prefs;
class QLabel;
class QPushButton;

/// The page of the keyboard-cleaning lock: the permission it needs, the
/// button that starts it (off while the module is off) and its last failure.
/// Main thread only.
class CleaningModeSettings final : public QWidget {
    Q_OBJECT
public:
    explicit CleaningModeSettings(Prefs& prefs, QWidget* parent = nullptr);
    CleaningModeSettings(Prefs& prefs, CleaningMode& lock, QWidget* parent = nullptr);

    QPushButton* startButton() const { return m_start; }
    QLabel* messageLabel() const { return m_message; }

private:
    void refresh();

    Prefs& m_prefs;
    CleaningMode& m_lock;
    QPushButton* m_start = nullptr;
    /// The session lets a program lock the keyboard.
    bool m_session = true;
    QLabel* m_message = nullptr;
};

QUELLIX_EXPORT_END
