#include "features/voice/voice_controller.h"

#include "features/voice/rules/dictation_cleaner.h"
#include "features/voice/rules/speech_text.h"
#include "features/voice/rules/voice_command.h"
#include "platform/key_watch.h"
#include "platform/speech_recognizer.h"
#include "platform/speech_take.h"

namespace {

const QString language = QStringLiteral("de-CH");
const QString symbol = QStringLiteral("waveform");

} // namespace

VoiceController::VoiceController(std::unique_ptr<KeyWatch> keys, Parts& parts, Actions& actions, int holdMs,
                                 QObject* parent)
    : QObject(parent), m_keys(std::move(keys)), m_parts(parts), m_actions(actions)
{
    m_lastWords.setSingleShot(true);
    m_lastWords.setInterval(lastWordsMs);
    connect(&m_lastWords, &QTimer::timeout, this, &VoiceController::complete);
    m_chordHeld.setSingleShot(true);
    m_chordHeld.setInterval(holdMs);
    connect(&m_chordHeld, &QTimer::timeout, this, [this] {
        if (const std::optional<Mode> mode = std::exchange(m_chord, std::nullopt))
            begin(*mode);
    });
    m_released.setSingleShot(true);
    m_released.setInterval(releaseWaitMs);
    connect(&m_released, &QTimer::timeout, this, [this] {
        if (m_onRelease)
            std::exchange(m_onRelease, {})();
    });
    connect(m_keys.get(), &KeyWatch::modifiersChanged, this, &VoiceController::onModifiers);
    connect(m_keys.get(), &KeyWatch::key, this,
            [this](quint32 keyCode, quint32, bool down, bool repeat) { onKey(keyCode, down, repeat); });
}

VoiceController::~VoiceController()
{
    if (m_take)
        m_take->cancel();
}

void VoiceController::start()
{
    if (!m_keys->isWatching())
        m_refused = !m_keys->start();
}

void VoiceController::stop()
{
    m_keys->stop();
    m_chord.reset();
    m_chordHeld.stop();
    finish(false);
}

bool VoiceController::isWatching() const
{
    return m_keys->isWatching();
}

QString VoiceController::notice() const
{
    // The session says so before anything was started (a pane built while
    // the module is off shows it too); a refused start says so anywhere.
    if (!m_refused && KeyWatch::sessionNotice().isEmpty())
        return {};
    return tr("Diktieren und Sprachbefehle brauchen eine X11-Sitzung.");
}

void VoiceController::onModifiers(quint32 held)
{
    m_held = held;
    if (!VoiceChords::anyHeld(held) && m_onRelease) {
        m_released.stop();
        std::exchange(m_onRelease, {})();
    }
    if (!m_listening) {
        const std::optional<Mode> mode = VoiceChords::chord(held, m_parts.assistantOn());
        if (mode == m_chord && mode)
            return;
        m_chord = mode;
        m_chordHeld.stop();
        if (!mode)
            return;
        if (m_chordHeld.interval() > 0) {
            m_chordHeld.start();
            return;
        }
        m_chord.reset();
        begin(*mode);
        return;
    }
    if (VoiceChords::ends(held))
        finish(true);
}

void VoiceController::onKey(quint32 keyCode, bool down, bool repeat)
{
    // Modifier keys come with the code of no key. Any other key while
    // nothing was heard yet is a desktop shortcut (Ctrl+Alt+T), not a take.
    constexpr quint32 noKey = 0xFFFFFFFFu;
    if (!down || repeat || keyCode == noKey)
        return;
    if (m_chord) {
        m_chord.reset();
        m_chordHeld.stop();
        return;
    }
    if (!m_listening)
        return;
    if (m_partial.trimmed().isEmpty())
        finish(false);
}

void VoiceController::begin(Mode mode)
{
    if (m_listening || m_finishing)
        return;
    std::unique_ptr<SpeechTake> take = m_parts.take();
    if (!take) {
        report(SpeechRecognizer::unavailableText());
        return;
    }
    m_parts.takeMicrophone();
    m_take = std::move(take);
    SpeechTake* t = m_take.get();
    connect(t, &SpeechTake::partial, this, [this](const QString& text) { heard(text, false); });
    connect(t, &SpeechTake::result, this, [this](const QString& text) { heard(text, true); });
    connect(t, &SpeechTake::finished, this, [this] {
        if (m_finishing)
            complete();
    });
    connect(t, &SpeechTake::failed, this, &VoiceController::takeFailed);
    connect(t, &SpeechTake::microphoneFailed, this, &VoiceController::microphoneFailed);
    m_said.clear();
    m_failure.clear();
    setPartial(QString());
    setListening(mode);
    m_parts.toast(Toast(symbol, VoiceChords::listeningText(mode), false), 30);
    // A microphone that fails at once has told why and ended the take.
    t->start(language);
}

void VoiceController::heard(const QString& text, bool settled)
{
    if (!m_listening && !m_finishing)
        return;
    if (settled) {
        m_said = SpeechText::joined(m_said, text);
        setPartial(m_said);
    } else {
        setPartial(SpeechText::joined(m_said, text));
    }
}

void VoiceController::takeFailed(const QString& reason)
{
    // Once words were heard, a failure of the engine does not hide them.
    if (m_partial.trimmed().isEmpty())
        m_failure = reason;
    // The take is over; the failure is told when the chord is let go.
    if (m_take)
        m_take.release()->deleteLater();
    if (m_finishing)
        complete();
}

void VoiceController::microphoneFailed(const QString& reason)
{
    if (m_take) {
        m_take.release()->deleteLater();
    }
    const bool wasListening = m_listening.has_value() || m_finishing.has_value();
    m_finishing.reset();
    m_lastWords.stop();
    setListening(std::nullopt);
    if (!wasListening)
        return;
    m_parts.clearToast();
    m_parts.giveBackMicrophone();
    report(reason.isEmpty() ? tr("Das Mikrofon lässt sich nicht starten.") : reason);
}

void VoiceController::finish(bool use)
{
    if (!m_listening)
        return;
    const Mode mode = *m_listening;
    m_finishing = std::make_pair(mode, use);
    setListening(std::nullopt);
    if (!m_take) {
        complete();
        return;
    }
    // The microphone stops now; the recogniser's last words still count.
    m_lastWords.start();
    m_take->finish();
}

void VoiceController::complete()
{
    if (!m_finishing)
        return;
    const auto [mode, use] = *m_finishing;
    m_finishing.reset();
    m_lastWords.stop();
    if (m_take) {
        m_take->cancel();
        m_take.release()->deleteLater();
    }
    const QString text = m_partial.trimmed();
    const QString failure = std::exchange(m_failure, QString());
    m_parts.clearToast();
    m_parts.giveBackMicrophone();
    switch (VoiceChords::outcome(use, text, !failure.isEmpty())) {
    case VoiceChords::Outcome::act: act(mode, text); break;
    case VoiceChords::Outcome::reportFailure: report(failure); break;
    case VoiceChords::Outcome::nothingHeard: report(VoiceChords::nothingHeardText()); break;
    case VoiceChords::Outcome::nothing: break;
    }
}

void VoiceController::act(Mode mode, const QString& text)
{
    switch (mode) {
    case Mode::dictate:
        if (m_parts.cleansDictation() && m_parts.assistantOn()) {
            m_parts.cleanWithModel(text, [this](const QString& cleaned) { typeOnRelease(cleaned); });
            return;
        }
        typeOnRelease(DictationCleaner::clean(text));
        return;
    case Mode::command: perform(text); return;
    case Mode::ask: m_actions.ask(text); return;
    }
}

void VoiceController::typeOnRelease(const QString& text)
{
    // Ctrl is up, but Alt may still be on its way up: a paste now would
    // reach the application as Ctrl+Alt+V.
    if (!VoiceChords::anyHeld(m_held)) {
        m_parts.type(text);
        return;
    }
    if (m_onRelease)
        std::exchange(m_onRelease, {})();
    m_onRelease = [this, text] { m_parts.type(text); };
    m_released.start();
}

void VoiceController::perform(const QString& text)
{
    Actions& a = m_actions;
    const std::optional<VoiceCommand> command = VoiceCommand::parse(text);
    if (!command) {
        if (a.assistantReady())
            a.ask(text);
        else
            report(tr("Nicht verstanden: «%1»").arg(text));
        return;
    }
    switch (command->kind) {
    case VoiceCommand::Kind::openApp: {
        const std::optional<DesktopEntry> app = DesktopEntries::byName(command->text, a.installedApps());
        if (!app) {
            report(tr("Keine App «%1» gefunden").arg(command->text));
            return;
        }
        a.launch(*app);
        report(tr("Öffne %1").arg(app->name));
        return;
    }
    case VoiceCommand::Kind::searchYouTube:
    case VoiceCommand::Kind::searchWeb:
        if (const std::optional<QUrl> url = command->url())
            a.openUrl(*url);
        return;
    case VoiceCommand::Kind::addTask:
        a.addTask(command->text);
        report(tr("Zur Liste: %1").arg(command->text));
        return;
    case VoiceCommand::Kind::darkMode: a.setDarkMode(command->on); return;
    case VoiceCommand::Kind::startFocus:
        a.startFocus();
        report(tr("Fokus gestartet"));
        return;
    }
}

void VoiceController::report(const QString& text)
{
    m_parts.toast(Toast(symbol, text, false), 4);
}

double VoiceController::level() const
{
    return m_listening && m_take ? m_take->level() : 0;
}

void VoiceController::setListening(std::optional<Mode> mode)
{
    if (m_listening == mode)
        return;
    m_listening = mode;
    Q_EMIT listeningChanged();
}

void VoiceController::setPartial(const QString& text)
{
    if (m_partial == text)
        return;
    m_partial = text;
    Q_EMIT partialChanged();
}
