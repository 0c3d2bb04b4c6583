#include "core/self_test.h"

#include "core/prefs.h"
#include "features/assistant/assistant.h"
#include "platform/speech_output.h"
#include "features/today/quick_timer.h"
#include "features/today/today_store.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace SelfTest {

namespace {

/// Waits while the assistant answers, at most `tries` × 100 ms.
void waitForAnswer(int tries)
{
    waitUntil([] { return !Assistant::shared().busy(); }, tries, 100);
}

QString lastAnswer()
{
    const QList<Assistant::Turn>& turns = Assistant::shared().turns();
    return turns.isEmpty() ? QString() : turns.constLast().answer;
}

} // namespace

void assistant()
{
    Assistant& a = Assistant::shared();
    // The probe runs in the background; a server that answers does so
    // within a few hundred milliseconds.
    a.model().refresh();
    waitUntil([&] { return a.modelState().isAvailable(); }, 30, 100);
    const Assistant::State state = a.modelState();
    if (!state.isAvailable()) {
        skip(QStringLiteral("Assistent: ") + state.reason);
        return;
    }

    a.ask(QStringLiteral("Wie viele Tage hat eine Woche? Antworte nur mit der Zahl."), false);
    waitForAnswer(150);
    const QList<Assistant::Turn>& turns = a.turns();
    check(QStringLiteral("Assistent antwortet auf dem Gerät"),
          !turns.isEmpty() && !turns.constLast().answer.isEmpty() && !turns.constLast().failed, lastAnswer());

    a.ask(QStringLiteral("Starte bitte einen Timer für 3 Minuten."), false);
    waitForAnswer(200);
    QuickTimer& timer = QuickTimer::shared();
    const double remaining = timer.remaining(QDateTime::currentDateTimeUtc());
    check(QStringLiteral("Assistent startet Timer über Werkzeug"), remaining > 150 && remaining <= 180 && timer.running(),
          QStringLiteral("%1 s, Antwort: ").arg(qint64(remaining)) + lastAnswer());
    timer.cancel();

    a.ask(QStringLiteral("Füge die Aufgabe Milch kaufen hinzu."), false);
    waitForAnswer(200);
    bool milk = false;
    for (const TaskItem& task : TodayStore::shared().openTasks())
        milk = milk || QLocale().toLower(task.title).contains(QStringLiteral("milch"));
    check(QStringLiteral("Assistent legt Aufgabe an"), milk, lastAnswer());

    std::optional<QString> cleaned;
    a.cleanDictation(QStringLiteral("ähm also ich ich komme äh morgen um neun Uhr ins Büro"),
                     [&cleaned](const QString& text) { cleaned = text; });
    waitUntil([&cleaned] { return cleaned.has_value(); }, 200, 100);
    const QString dictation = cleaned.value_or(QString());
    check(QStringLiteral("Diktat wird bereinigt"),
          (!QLocale().toLower(dictation).contains(QStringLiteral("ähm")) && dictation.contains(QStringLiteral("neun")))
              || dictation.contains(QLatin1Char('9')),
          dictation);

    a.newConversation();
    check(QStringLiteral("Gespräch: «Danke» und «Stopp» beenden, eine Frage nicht"),
          Assistant::isGoodbye(QStringLiteral("Danke.")) && Assistant::isGoodbye(QStringLiteral("stopp"))
              && !Assistant::isGoodbye(QStringLiteral("Danke, und wie wird das Wetter?")));

    a.setConversationActive(true);
    const bool on = a.conversationActive();
    a.setConversationActive(false);
    check(QStringLiteral("Gespräch: Modus an und wieder aus"), on && !a.conversationActive());

    QString noSpeech = QStringLiteral("keine Sprachausgabe");
    if (!a.speech() || !a.speech()->available(&noSpeech)) {
        skip(QStringLiteral("Stimme: ") + noSpeech);
        return;
    }
    const QList<SpeechVoice> voices = a.speech()->voices();
    bool german = false;
    for (const SpeechVoice& voice : voices)
        german = german || voice.language.startsWith(QLatin1String("de"));
    check(QStringLiteral("Stimme: deutsche Stimmen verfügbar"), german, QStringLiteral("%1 Stimmen").arg(voices.size()));

    Prefs& prefs = Prefs::shared();
    const OptionalText keptVoice = prefs.speechVoiceID();
    const double keptRate = prefs.speechRate();
    prefs.setSpeechVoiceID(voices.isEmpty() ? OptionalText() : OptionalText(voices.constFirst().identifier));
    prefs.setSpeechRate(0.42);
    const SpeechOutput::Utterance u = Assistant::utterance(QStringLiteral("Test"));
    const bool voiceMatches = voices.isEmpty() ? !u.voice : u.voice == voices.constFirst().identifier;
    check(QStringLiteral("Stimme: gewählte Stimme und Tempo werden verwendet"),
          voiceMatches && std::fabs(u.rate - 0.42) < 0.001);
    prefs.setSpeechVoiceID(keptVoice);
    prefs.setSpeechRate(keptRate);
}

} // namespace SelfTest
