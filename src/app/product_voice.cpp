#include "app/product_voice.h"

#include "core/prefs.h"
#include "core/toasts.h"
#include "features/assistant/assistant.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_wake.h"
#include "features/systemtools/system_controls.h"
#include "features/today/today_store.h"
#include "features/voice/text_insertion.h"
#include "platform/audio_capture.h"
#include "platform/audio_server.h"
#include "platform/desktop_open.h"
#include "platform/key_watch.h"
#include "platform/speech_recognizer.h"
#include "platform/speech_take.h"


ProductVoice& ProductVoice::shared()
{
    static ProductVoice voice;
    return voice;
}


namespace {
Assistant* madeAssistant = nullptr;
SpokenQuestion* madeQuestion = nullptr;
VoiceController* madeController = nullptr;
} // namespace

VoiceController& VoiceController::shared()
{
    static auto* instance = madeController =
        new VoiceController(KeyWatch::create(), ProductVoice::shared(), ProductVoice::shared());
    return *instance;
}

VoiceController* VoiceController::sharedIfMade()
{
    return madeController;
}

Assistant& Assistant::shared()
{
    static Assistant* instance = madeAssistant = Assistant::makeForProgram(ProductVoice::shared());
    return *instance;
}

Assistant* Assistant::sharedIfMade()
{
    return madeAssistant;
}

SpokenQuestion& SpokenQuestion::shared()
{
    static auto* instance = madeQuestion = new SpokenQuestion(
        Assistant::shared(), ProductVoice::shared(),
        [] { return AudioCapture::create(AudioCapture::Source::microphone); },
        [] { return SpeechRecognizer::create(); });
    return *instance;
}

SpokenQuestion* SpokenQuestion::sharedIfMade()
{
    return madeQuestion;
}

VoiceSettings::VoiceSettings(QWidget* parent)
    : VoiceSettings(VoiceController::shared(), AudioServer::shared(), ProductVoice::shared(), parent)
{
}

std::unique_ptr<SpeechTake> ProductVoice::take()
{
    std::unique_ptr<SpeechRecognizer> recognizer = SpeechRecognizer::create();
    std::unique_ptr<AudioCapture> capture = AudioCapture::create(AudioCapture::Source::microphone);
    if (!recognizer || !capture)
        return nullptr;
    return std::make_unique<SpeechTake>(std::move(capture), std::move(recognizer));
}

void ProductVoice::toast(const Toast& toast, double seconds) { Toasts::show(toast, seconds); }

void ProductVoice::clearToast() { IslandModel::shared().setToast(std::nullopt); }

bool ProductVoice::assistantOn() const { return Prefs::shared().modules().contains(Module::assistant); }

bool ProductVoice::cleansDictation() const { return Prefs::shared().assistantCleansDictation(); }

void ProductVoice::cleanWithModel(const QString& raw, std::function<void(const QString&)> done)
{
    Assistant::shared().cleanDictation(raw, std::move(done));
}

void ProductVoice::type(const QString& text) { TextInsertion::shared().type(text); }

void ProductVoice::takeMicrophone() { BriskoWake::shared().takeMicrophone(); }

void ProductVoice::giveBackMicrophone() { BriskoWake::shared().giveBackMicrophone(); }

QList<DesktopEntry> ProductVoice::installedApps() const { return DesktopEntries::shared().all(); }

bool ProductVoice::launch(const DesktopEntry& entry) { return DesktopEntries::shared().launch(entry.id); }

void ProductVoice::openUrl(const QUrl& url) { DesktopOpen::open(url); }

void ProductVoice::addTask(const QString& title)
{
    // A failed save is said by the store's toast, each time.
    (void)TodayStore::shared().addTask(title);
}

void ProductVoice::setDarkMode(bool on) { SystemControls::shared().setDarkMode(on); }

void ProductVoice::startFocus() { TodayStore::shared().startFocus(); }

bool ProductVoice::assistantReady() const { return assistantOn() && Assistant::state().isAvailable(); }

void ProductVoice::ask(const QString& text) { Assistant::shared().askSpoken(text); }

bool ProductVoice::available() const { return SpokenQuestion::shared().available(); }

QString ProductVoice::reason() const { return SpokenQuestion::shared().reason(); }

void ProductVoice::refresh()
{
    // The first probe opens the recognition module: not on a page switch.
    SpeechRecognizer::whenOpen(&SpokenQuestion::shared(), [] { SpokenQuestion::shared().refresh(); });
}

void ProductVoice::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&SpokenQuestion::shared(), &SpokenQuestion::availableChanged, context, std::move(changed));
}

bool ProductVoice::islandOpen() const { return IslandModel::shared().isOpen(); }

bool ProductVoice::listenAgain()
{
    // Hands-free: the spoken question ends by itself when the user pauses.
    return SpokenQuestion::shared().begin();
}

bool ProductVoice::conversationMode() const { return Prefs::shared().conversationMode(); }

bool ProductVoice::speaksAnswers() const { return Prefs::shared().assistantSpeaks(); }

void ProductVoice::showAnswer() { IslandController::shared().open(std::nullopt, true, false); }
