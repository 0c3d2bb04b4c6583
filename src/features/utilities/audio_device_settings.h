#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class AudioDevices;
class Prefs;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

/// The settings pane of the audio device module: the default output, the
/// default microphone with its level and mute, and a refresh. Its controls
/// work only while the module is on. Main thread only.
class AudioDeviceSettings final : public QWidget {
    Q_OBJECT
public:
    explicit AudioDeviceSettings(Prefs& prefs, QWidget* parent = nullptr);
    AudioDeviceSettings(Prefs& prefs, AudioDevices& devices, QWidget* parent = nullptr);

    QComboBox* outputPicker() const { return m_output; }
    QComboBox* inputPicker() const { return m_input; }
    QSlider* levelSlider() const { return m_level; }
    QCheckBox* muteToggle() const { return m_mute; }
    QPushButton* refreshButton() const { return m_refresh; }
    QLabel* messageLabel() const { return m_message; }

    static QString note();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool moduleOn() const;
    void fill();
    Prefs& m_prefs;
    AudioDevices& m_devices;
    QGroupBox* m_outputBox = nullptr;
    QGroupBox* m_inputBox = nullptr;
    QComboBox* m_output = nullptr;
    QComboBox* m_input = nullptr;
    QSlider* m_level = nullptr;
    QCheckBox* m_mute = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_noServer = nullptr;
    bool m_filling = false;
};

QUELLIX_EXPORT_END
