#pragma once

#include "kit/export.h"

#include "features/island/mascot/mascot_wake.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN


class BriskoSounds;
class BriskoVoice;
class Prefs;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

/// The settings page "Brisko": shows the mascot or not, lets it speak,
/// switches its cries and plays each one, and puts it back in its place.
/// Every control writes through at once. Main thread only.
class BriskoSettings final : public QWidget {
    Q_OBJECT
public:
    explicit BriskoSettings(Prefs& prefs, QWidget* parent = nullptr);
    /// The voice, the sounds and the listener outlive the pane.
    BriskoSettings(Prefs& prefs, BriskoVoice& voice, BriskoSounds& sounds, MascotWake& wake, QWidget* parent = nullptr);

private:
    /// Show the mascot, let it speak.
    QGroupBox* buildMainBox();
    /// The cries' switch and a button playing each cry.
    QGroupBox* buildVoiceBox();
    /// Listening for "Hey Brisko" and what the listener is doing.
    QGroupBox* buildWakeBox();
    QPushButton* buildResetButton();
    /// The switches write the settings; the settings' changes show on them.
    void followSwitches();
    void refresh();

    Prefs& m_prefs;
    BriskoVoice& m_voice;
    BriskoSounds& m_sounds;
    MascotWake& m_wake;
    QCheckBox* m_shown;
    QCheckBox* m_speaks;
    QCheckBox* m_sounds_;
    QList<QPushButton*> m_cries;
    QGroupBox* m_wakeBox = nullptr;
    QCheckBox* m_hey = nullptr;
    QLabel* m_wakeState = nullptr;
    QPushButton* m_reset;
};

QUELLIX_EXPORT_END
