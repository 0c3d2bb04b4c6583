#include "features/assistant/assistant.h"

#include "core/prefs.h"
#include "features/assistant/assistant_tools.h"
#include "features/assistant/service/openai_model.h"
#include "platform/speech_output.h"

#include <QProcessEnvironment>

SpeechOutput::Utterance Assistant::utterance(const QString& text)
{
    const Prefs& prefs = Prefs::shared();
    return SpeechOutput::Utterance{text, prefs.speechVoiceID(), prefs.speechRate()};
}

Assistant* Assistant::makeForProgram(Conversation& conversation)
{
    auto* speech = new SpeechOutput(&Assistant::utterance);
    // APP_MODEL_URL points a test run (and the self test) at its own
    // server in place of the configured one.
    const QString seam = QProcessEnvironment::systemEnvironment().value(QStringLiteral("APP_MODEL_URL"));
    auto model = std::make_unique<OpenAIModel>([seam] {
        const Prefs& prefs = Prefs::shared();
        const QString endpoint = seam.isEmpty() ? prefs.assistantEndpoint().trimmed() : seam;
        return OpenAIModel::Config{QUrl(endpoint), prefs.assistantModel()};
    });
    auto* assistant = new Assistant(std::move(model), {},
                                    [](const QString& name, const QString& arguments, ToolReply reply) {
                                        AssistantTools::shared().call(name, arguments, reply);
                                    },
                                    conversation, speech);
    speech->setParent(assistant);
    return assistant;
}
