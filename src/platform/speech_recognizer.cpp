#include "platform/speech_recognizer.h"

#include "core/module_library.h"
#include "core/prefs.h"
#include "kit/vosk_protocol.h"
#include "platform/vosk/vosk_module_api.h"

#include <QLoggingCategory>
#include <QTimer>

#include <atomic>

Q_LOGGING_CATEGORY(lcSpeechInput, "ch.tarnwick.quellix.speech")

namespace {

std::atomic<bool> g_voskOpen{false};

const VoskModuleApi* voskModule()
{
    static const VoskModuleApi* api = [] {
        const auto* table = ModuleLibrary::open<VoskModuleApi>("libquellix_vosk.so", voskModuleEntry, voskModuleVersion, nullptr);
        g_voskOpen = true;
        return table;
    }();
    return api;
}

/// Reads "voice.engine" at every take and opens the recognition module on
/// the first one, so that a start of the program never maps the network
/// library. An engine not on this computer is refused before any byte goes
/// out.
class ConfiguredRecognizer final : public SpeechRecognizer {
public:
    void start(const QString& language) override
    {
        cancel();
        const QUrl engine(Prefs::shared().voiceEngine().trimmed());
        if (!VoskProtocol::engineAllowed(engine)) {
            qCWarning(lcSpeechInput) << "voice.engine is not a WebSocket on this computer:" << engine.toDisplayString();
            failSoon();
            return;
        }
        if (!m_inner || m_engine != engine) {
            const VoskModuleApi* api = voskModule();
            if (!api) {
                failSoon();
                return;
            }
            m_inner.reset(api->create(engine));
            m_engine = engine;
            connect(m_inner.get(), &SpeechRecognizer::ready, this, &SpeechRecognizer::ready);
            connect(m_inner.get(), &SpeechRecognizer::partial, this, &SpeechRecognizer::partial);
            connect(m_inner.get(), &SpeechRecognizer::result, this, &SpeechRecognizer::result);
            connect(m_inner.get(), &SpeechRecognizer::finished, this, &SpeechRecognizer::finished);
            connect(m_inner.get(), &SpeechRecognizer::failed, this, &SpeechRecognizer::failed);
        }
        m_inner->start(language);
    }
    void feed(const QByteArray& pcm) override
    {
        if (m_inner)
            m_inner->feed(pcm);
    }
    void finish() override
    {
        if (m_inner)
            m_inner->finish();
    }
    void cancel() override
    {
        m_refusal.reset();
        if (m_inner)
            m_inner->cancel();
    }
    int sampleRate() const override { return m_inner ? m_inner->sampleRate() : SpeechRecognizer::sampleRate(); }
    qint64 backlogBytes() const override { return m_inner ? m_inner->backlogBytes() : 0; }

private:
    /// failed() after start() returns, as a real engine would answer.
    void failSoon()
    {
        m_refusal = std::make_unique<QTimer>();
        m_refusal->setSingleShot(true);
        connect(m_refusal.get(), &QTimer::timeout, this, [this] {
            m_refusal.release()->deleteLater();
            Q_EMIT failed(unavailableText());
        });
        m_refusal->start(0);
    }

    std::unique_ptr<SpeechRecognizer> m_inner;
    std::unique_ptr<QTimer> m_refusal;
    QUrl m_engine;
};

} // namespace

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::create()
{
    return std::make_unique<ConfiguredRecognizer>();
}

void SpeechRecognizer::whenOpen(QObject* context, std::function<void()> then)
{
    if (g_voskOpen)
        then();
    else
        ModuleLibrary::openInBackground(context, [] { voskModule(); }, std::move(then));
}
