#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class AppMixer;
class AudioDevices;
class DialKnob;
class DialState;
class DialTimer;
class Prefs;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

/// The content of the dial's panel: the volume knob (and the timer knob),
/// one row per application playing sound with its gain, favourite star and
/// output menu, the mixer's error with a way to the desktop's sound
/// settings, and a note. Everything it shows is read live from the stores it
/// is given; every control writes straight to them. Main thread only.
class DialPanel final : public QWidget {
    Q_OBJECT
public:
    /// The timer knob is shown only with a `timer`, which must outlive the
    /// panel. `openSoundSettings` runs the desktop's sound settings; without
    /// one the button is not shown.
    DialPanel(DialState& state, AppMixer& mixer, AudioDevices& devices, Prefs& prefs, DialTimer* timer,
              std::function<void()> openSoundSettings, QWidget* parent = nullptr);

    DialKnob* volumeKnob() const { return m_volume; }
    DialKnob* timerKnob() const { return m_timer; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* rows() const { return m_rows; }

    /// The drawn face (the rest of the panel is transparent), laid out now.
    QRect face() const;
    /// The brightness note.
    static QString brightnessNote();

Q_SIGNALS:
    /// The face moved or changed its size.
    void faceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The list follows who plays while the panel shows.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// The transparent panel around the face; returns the face's column.
    QVBoxLayout* buildFace();
    QHBoxLayout* buildKnobs();
    DialKnob* buildTimerKnob();
    /// Seconds until the running timer ends.
    double timerRemaining() const;
    /// The mixer's title, rows and error under a divider; returns the divider.
    QFrame* buildMixer(QVBoxLayout* stack);
    /// The way to the sound settings (when there is one) and the brightness note.
    void buildFooter(QVBoxLayout* stack, std::function<void()> openSoundSettings);
    void followStyle(QFrame* divider);
    void followStores();
    void rebuildRows();
    void updateRows();
    void updateVolume();
    void updateTimer();
    void updateError();

    DialState& m_state;
    AppMixer& m_mixer;
    AudioDevices& m_devices;
    Prefs& m_prefs;
    DialTimer* m_timerSource = nullptr;
    DialKnob* m_volume = nullptr;
    DialKnob* m_timer = nullptr;
    QTimer* m_tick = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_settings = nullptr;
    QWidget* m_content = nullptr;
};

QUELLIX_EXPORT_END
