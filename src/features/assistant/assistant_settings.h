#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Assistant;
class Prefs;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class SpeechOutput;
struct SpeechVoice;
class SpokenQuestion;
class QCheckBox;

/// The settings page "Assistent": whether the local model answers (and
/// where it is), how to ask, the voice and its tempo with a sample, and a
/// test question answered in the island. Every control writes through at
/// once. Main thread only.
class AssistantSettings final : public QWidget {
    Q_OBJECT
public:
    explicit AssistantSettings(Prefs& prefs, QWidget* parent = nullptr);
    /// Without `spoken` the pane has no rows for spoken questions; without
    /// `speech` the voice box says that no speech output was found.
    AssistantSettings(Prefs& prefs, Assistant& assistant, SpeechOutput* speech, QWidget* parent = nullptr,
                      SpokenQuestion* spoken = nullptr);

    QLabel* stateLabel() const { return m_state; }
    QLineEdit* endpointField() const { return m_endpoint; }
    QLineEdit* questionField() const { return m_question; }
    QPushButton* askButton() const { return m_ask; }
    QComboBox* voicePicker() const { return m_voice; }
    /// A voice of the engine as the list names it: "Deutsch · espeak-ng",
    /// "Deutsch (Schweiz) · espeak-ng"; a name of its own stays as it is.
    static QString voiceTitle(const SpeechVoice& voice);
    QLabel* spokenLabel() const { return m_spoken; }
    QLineEdit* engineField() const { return m_engine; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startChecks();
    QGroupBox* makeModelBox();
    QGroupBox* makeUseBox();
    QGroupBox* makeVoiceBox(SpeechOutput* speech);
    QGroupBox* makeTryBox();
    void refresh();
    void refreshVoice();
    void fillVoices(const QList<SpeechVoice>& voices);

    Prefs& m_prefs;
    Assistant& m_assistant;
    SpokenQuestion* m_spokenQuestion;
    QLabel* m_spoken = nullptr;
    QLineEdit* m_engine = nullptr;
    QLabel* m_state;
    QLineEdit* m_endpoint;
    QLineEdit* m_model;
    QComboBox* m_voice = nullptr;
    QSlider* m_rate = nullptr;
    QLineEdit* m_question;
    QPushButton* m_ask;
    /// The engine whose voices the page lists; null when there is none.
    SpeechOutput* m_speech = nullptr;
    bool m_checksStarted = false;
};

QUELLIX_EXPORT_END
