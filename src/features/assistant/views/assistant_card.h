#pragma once

#include "kit/export.h"

#include "ui/surface_frame.h"

#include <QList>
#include <QUuid>

QUELLIX_EXPORT_BEGIN

class Assistant;
class SpokenQuestion;
class VoiceController;
class IslandIconButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

/// The island card of the assistant: its actions, the conversation as a
/// scrolling list of questions and answers, the spoken conversation's status
/// line and the input row. All conversation state lives in the assistant;
/// the card owns only its input. A snapshot of a streamed answer changes the
/// last answer's text only. Main thread only.
class AssistantCard final : public SurfaceFrame {
    Q_OBJECT
public:
    static constexpr int maxListHeight = 220;

    /// Without `voice` the card has no microphone. `chords` are the voice
    /// controller's takes (Ctrl+Shift asks), shown like the microphone's.
    explicit AssistantCard(Assistant& assistant, SpokenQuestion* voice = nullptr, VoiceController* chords = nullptr,
                           QWidget* parent = nullptr);

    QLineEdit* input() const { return m_input; }
    IslandIconButton* sendButton() const { return m_send; }
    IslandIconButton* microphoneButton() const { return m_mic; }
    /// The status line's text (listening, conversation or a failed take).
    QString statusText() const;
    /// The visible text of the empty list (hint or unavailability), or empty.
    QString hintText() const;
    /// The answer labels in turn order (tests and the e2e driver).
    QList<QLabel*> answerLabels() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QHBoxLayout* buildHeader();
    QScrollArea* buildTurnList();
    QWidget* buildStatusLine();
    QHBoxLayout* buildInputRow();
    IslandIconButton* buildMicrophone();
    /// Shows the microphone's and the voice chords' takes.
    void followTakes();
    /// Redraws on the assistant's turns, state and model, and on a new palette.
    void followAssistant();
    void send();
    void rebuild();
    void updateLast();
    static void selectable(QLabel* answer, bool done);
    void updateStatus();
    void updateMicrophone();
    void fit();
    void scrollToEnd();

    Assistant& m_assistant;
    SpokenQuestion* m_voice;
    VoiceController* m_chords;
    /// A take listens now: the microphone's or a voice chord's.
    bool listening() const;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QLabel* m_hint = nullptr;
    QWidget* m_status;
    QLabel* m_statusText;
    QLabel* m_statusSymbol;
    QWidget* m_end;
    IslandIconButton* m_mic = nullptr;
    QString m_voiceProblem;
    QTimer* m_problemTimer = nullptr;
    QLineEdit* m_input;
    IslandIconButton* m_send;
    QTimer* m_fit = nullptr;
    QList<QUuid> m_shownIds;
    QList<QWidget*> m_blocks;
    QString m_lastAnswer;
    bool m_lastDone = false;
    bool m_lastFailed = false;
};

QUELLIX_EXPORT_END
