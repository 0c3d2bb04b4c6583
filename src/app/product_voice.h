#pragma once

#include "kit/export.h"

#include "features/assistant/assistant.h"
#include "features/assistant/spoken_question.h"
#include "features/voice/voice_controller.h"
#include "features/voice/voice_settings.h"

QUELLIX_EXPORT_BEGIN

/// What speech input needs of the program: the voice chords' takes and the
/// targets of their commands, the recogniser's state for the voice page, the
/// spoken question's microphone, and the assistant's spoken conversation
/// (the island, listening again, its settings). The microphone is handed
/// over by the mascot's wake phrase. Main thread only.
class ProductVoice final : public VoiceController::Parts,
                           public VoiceController::Actions,
                           public VoiceSettings::Recognizer,
                           public SpokenQuestion::Surroundings,
                           public Assistant::Conversation {
public:
    /// The one the program's voice controller, voice page and spoken
    /// question are made with.
    static ProductVoice& shared();

    std::unique_ptr<SpeechTake> take() override;
    void toast(const Toast& toast, double seconds) override;
    void clearToast() override;
    bool assistantOn() const override;
    bool cleansDictation() const override;
    void cleanWithModel(const QString& raw, std::function<void(const QString&)> done) override;
    void type(const QString& text) override;
    void takeMicrophone() override;
    void giveBackMicrophone() override;

    QList<DesktopEntry> installedApps() const override;
    bool launch(const DesktopEntry& entry) override;
    void openUrl(const QUrl& url) override;
    void addTask(const QString& title) override;
    void setDarkMode(bool on) override;
    void startFocus() override;
    bool assistantReady() const override;
    void ask(const QString& text) override;

    bool available() const override;
    QString reason() const override;
    void refresh() override;
    void watch(QObject* context, std::function<void()> changed) override;

    bool islandOpen() const override;
    bool listenAgain() override;
    bool conversationMode() const override;
    bool speaksAnswers() const override;
    void showAnswer() override;
};

QUELLIX_EXPORT_END
