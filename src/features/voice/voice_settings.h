#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class AudioServer;
class QLabel;
class VoiceController;

/// The settings page "Stimme": how to dictate and give spoken commands,
/// and whether this session has what they need: a microphone on the sound
/// server, a recogniser that answers and an X11 session for the chords.
/// Main thread only.
class VoiceSettings final : public QWidget {
    Q_OBJECT
public:
    /// The recogniser's state as the page shows it. The program's is the
    /// assistant's spoken question, whose takes also tell it.
    class Recognizer {
    public:
        virtual ~Recognizer() = default;
        virtual bool available() const = 0;
        /// Why no engine can be used, empty while one answers.
        virtual QString reason() const = 0;
        /// Asks the engine again; the answer follows as a change.
        virtual void refresh() = 0;
        /// Calls `changed` on every change while `context` lives.
        virtual void watch(QObject* context, std::function<void()> changed) = 0;
    };

    /// Over the program's controller, sound server and recogniser: made by
    /// the composition root (app/product_voice.cpp).
    explicit VoiceSettings(QWidget* parent = nullptr);
    /// All three must outlive the page.
    VoiceSettings(VoiceController& voice, AudioServer& sound, Recognizer& recognizer, QWidget* parent = nullptr);

    QLabel* microphoneState() const { return m_microphone; }
    QLabel* recognizerState() const { return m_recognizer; }
    QLabel* keysState() const { return m_keys; }

private:
    void refresh();

    VoiceController& m_voice;
    AudioServer& m_sound;
    Recognizer& m_engine;
    QLabel* m_microphone;
    QLabel* m_recognizer;
    QLabel* m_keys;
};

QUELLIX_EXPORT_END
