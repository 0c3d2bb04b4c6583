#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class AudioServer;
class QLabel;
class SpokenQuestion;
class VoiceController;

/// The settings page "Stimme": how to dictate and give spoken commands,
/// and whether this session has what they need: a microphone on the sound
/// server, a recogniser that answers and an X11 session for the chords.
/// Main thread only.
class VoiceSettings final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceSettings(QWidget* parent = nullptr);
    VoiceSettings(VoiceController& voice, AudioServer& sound, SpokenQuestion& recognizer, QWidget* parent = nullptr);

    QLabel* microphoneState() const { return m_microphone; }
    QLabel* recognizerState() const { return m_recognizer; }
    QLabel* keysState() const { return m_keys; }

private:
    void refresh();

    VoiceController& m_voice;
    AudioServer& m_sound;
    SpokenQuestion& m_engine;
    QLabel* m_microphone;
    QLabel* m_recognizer;
    QLabel* m_keys;
};

QUELLIX_EXPORT_END
