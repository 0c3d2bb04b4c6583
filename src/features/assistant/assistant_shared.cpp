#include "features/assistant/assistant.h"

#include "core/prefs.h"
#include "features/assistant/assistant_tools.h"
#include "features/assistant/speech_output.h"

namespace {

class PendingModel final : public LanguageModel {
public:
    AssistantState state() const override
    {
        return AssistantState::unavailable(AssistantRules::reason(AssistantRules::Unavailable::notReachable));
    }
    void refresh() override {}
    std::unique_ptr<ModelSession> makeSession(const QString&, ToolRunner) override { return nullptr; }
};

} // namespace

Assistant& Assistant::shared()
{
    static Assistant* instance = [] {
        auto* speech = new SpeechOutput([](const QString& text) {
            const Prefs& prefs = Prefs::shared();
            return SpeechOutput::Utterance{text, prefs.speechVoiceID(), prefs.speechRate()};
        });
        auto* assistant = new Assistant(std::make_unique<PendingModel>(), {},
                                        [](const QString& name, const QString& arguments) {
                                            return AssistantTools::shared().call(name, arguments);
                                        },
                                        speech);
        speech->setParent(assistant);
        return assistant;
    }();
    return *instance;
}
