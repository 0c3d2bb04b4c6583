#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TrackRecorder;

/// The multi-track recorder's block in the screenshots page: its three
/// settings, start and stop, progress and status, and the actions on the
/// last recording. It keeps nothing of its own; it follows the recorder.
/// Main thread only.
class TrackRecorderSettings final : public QWidget {
    Q_OBJECT
public:
    /// `enabled` false leaves the settings and the start off (a running
    /// recording can still be ended).
    explicit TrackRecorderSettings(TrackRecorder& recorder, bool enabled = true, QWidget* parent = nullptr);

    QCheckBox* systemAudioSwitch() const { return m_systemAudio; }
    QCheckBox* microphoneSwitch() const { return m_microphone; }
    QCheckBox* cursorSwitch() const { return m_cursor; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QWidget* progressRow() const { return m_progress; }
    QLabel* statusLine() const { return m_status; }
    QPushButton* revealButton() const { return m_reveal; }
    QPushButton* gifButton() const { return m_gif; }

private:
    void refresh();

    TrackRecorder& m_recorder;
    bool m_enabled = true;
    QWidget* m_settings = nullptr;
    QCheckBox* m_systemAudio = nullptr;
    QCheckBox* m_microphone = nullptr;
    QCheckBox* m_cursor = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_gif = nullptr;
};

QUELLIX_EXPORT_END
