#include "features/assistant/assistant_settings.h"

#include "core/http.h"
#include "core/prefs.h"
#include "features/assistant/assistant.h"
#include "platform/speech_output.h"
#include "platform/speech_recognizer.h"
#include "features/assistant/spoken_question.h"
#include "features/island/island_controller.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double minRate = 0.35;
constexpr double maxRate = 0.6;
constexpr int rateSteps = 100;

} // namespace

AssistantSettings::AssistantSettings(Prefs& prefs, QWidget* parent)
    : AssistantSettings(prefs, Assistant::shared(), Assistant::shared().speech(), parent, &SpokenQuestion::shared())
{
}

AssistantSettings::AssistantSettings(Prefs& prefs, Assistant& assistant, SpeechOutput* speech, QWidget* parent,
                                     SpokenQuestion* spoken)
    : QWidget(parent), m_prefs(prefs), m_assistant(assistant), m_spokenQuestion(spoken)
{
    setObjectName(QStringLiteral("assistantSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeModelBox());
    layout->addWidget(makeUseBox());
    layout->addWidget(makeVoiceBox(speech));
    layout->addWidget(makeTryBox());
    layout->addStretch(1);

    connect(&m_assistant.model(), &LanguageModel::stateChanged, this, &AssistantSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &AssistantSettings::refresh);
    refresh();
    if (m_spokenQuestion)
        refreshVoice();
}

void AssistantSettings::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_checksStarted)
        return;
    m_checksStarted = true;
    // Once the page is on the screen, at the next turn of the event loop.
    QTimer::singleShot(0, this, &AssistantSettings::startChecks);
}

void AssistantSettings::startChecks()
{
    // The first check needs the network module and the first probe the
    // recognition engine's, and the voice list a run of espeak-ng: each opens
    // or runs beside the main thread, and on a machine with one free core it
    // would take its time from the page's first showing. They start once the
    // page has been drawn; until their answers come the page shows the state
    // known so far.
    Http::whenOpen(this, [this] { m_assistant.model().refresh(); });
    if (m_spokenQuestion)
        SpeechRecognizer::whenOpen(this, [this] { m_spokenQuestion->refresh(); });
    if (m_speech)
        m_speech->listVoices();
}

QGroupBox* AssistantSettings::makeModelBox()
{
    auto* box = new QGroupBox(QStringLiteral("Sprachmodell"), this);
    auto* modelLayout = new QVBoxLayout(box);
    m_state = FormText::plain(QString(), box);
    m_state->setObjectName(QStringLiteral("modelState"));
    modelLayout->addWidget(m_state);
    auto* form = new QFormLayout;
    m_endpoint = new QLineEdit(m_prefs.assistantEndpoint(), box);
    m_endpoint->setObjectName(QStringLiteral("endpoint"));
    m_endpoint->setPlaceholderText(QStringLiteral("http://127.0.0.1:11434/v1"));
    form->addRow(QStringLiteral("Adresse"), m_endpoint);
    m_model = new QLineEdit(m_prefs.assistantModel(), box);
    m_model->setObjectName(QStringLiteral("modelName"));
    m_model->setPlaceholderText(QStringLiteral("das erste, das der Server anbietet"));
    form->addRow(QStringLiteral("Modell"), m_model);
    modelLayout->addLayout(form);
    auto* check = new QPushButton(QStringLiteral("Erneut prüfen"), box);
    check->setObjectName(QStringLiteral("checkModel"));
    modelLayout->addWidget(check, 0, Qt::AlignLeft);
    modelLayout->addWidget(FormText::caption(QStringLiteral(
        "Quellix nutzt ein Sprachmodell, das auf deinem Computer läuft (zum Beispiel Ollama oder llama.cpp mit "
        "OpenAI-kompatibler Schnittstelle): ohne Konto, ohne Kosten, ohne Internet. Es kann Aufgaben und "
        "Erinnerungen anlegen, Timer und Fokus starten, Apps öffnen und deine Termine von heute nennen.")));
    connect(m_endpoint, &QLineEdit::editingFinished, this, [this] {
        m_prefs.setAssistantEndpoint(m_endpoint->text().trimmed());
        m_assistant.model().refresh();
    });
    connect(m_model, &QLineEdit::editingFinished, this,
            [this] { m_prefs.setAssistantModel(m_model->text().trimmed()); });
    connect(check, &QPushButton::clicked, this, [this] { m_assistant.model().refresh(); });
    return box;
}

QGroupBox* AssistantSettings::makeUseBox()
{
    auto* box = new QGroupBox(QStringLiteral("Verwenden"), this);
    auto* useLayout = new QFormLayout(box);
    if (m_spokenQuestion) {
        m_spoken = FormText::plain(QString(), box);
        m_spoken->setObjectName(QStringLiteral("spokenQuestions"));
        useLayout->addRow(QStringLiteral("Fragen per Stimme"), m_spoken);
    }
    useLayout->addRow(QStringLiteral("Fragen per Text"), FormText::plain(QStringLiteral("Sprechblase in der Insel")));
    if (m_spokenQuestion) {
        using Getter = const bool& (Prefs::*)() const;
        using Setter = void (Prefs::*)(const bool&);
        struct Toggle {
            const char* name;
            const char* label;
            Getter get;
            Setter set;
        };
        const Toggle toggles[] = {
            {"assistantSpeaks", "Antworten auf gesprochene Fragen vorlesen", &Prefs::assistantSpeaks,
             &Prefs::setAssistantSpeaks},
            {"conversationMode", "Gesprächsmodus: nach der Antwort wieder zuhören", &Prefs::conversationMode,
             &Prefs::setConversationMode},
            {"cleanDictation", "Diktate mit dem Modell bereinigen", &Prefs::assistantCleansDictation,
             &Prefs::setAssistantCleansDictation},
        };
        for (const Toggle& t : toggles) {
            auto* toggle = new QCheckBox(QString::fromUtf8(t.label), box);
            toggle->setObjectName(QLatin1String(t.name));
            toggle->setChecked((m_prefs.*t.get)());
            connect(toggle, &QCheckBox::toggled, this, [this, set = t.set](bool on) { (m_prefs.*set)(on); });
            useLayout->addRow(toggle);
        }
        useLayout->addRow(FormText::caption(
            QStringLiteral("Sprachbefehle (Strg+Super), die Quellix nicht kennt, gehen ebenfalls an den Assistenten.")));
        m_engine = new QLineEdit(m_prefs.voiceEngine(), box);
        m_engine->setObjectName(QStringLiteral("voiceEngine"));
        m_engine->setPlaceholderText(QStringLiteral("ws://127.0.0.1:2700"));
        useLayout->addRow(QStringLiteral("Spracherkennung"), m_engine);
        useLayout->addRow(FormText::caption(QStringLiteral(
            "Gesprochene Fragen erkennt ein Vosk-Server auf diesem Computer (WebSocket, zum Beispiel mit einem "
            "deutschen Modell); Quellix bringt keine eigene Spracherkennung mit.")));
        connect(m_engine, &QLineEdit::editingFinished, this, [this] {
            m_prefs.setVoiceEngine(m_engine->text().trimmed());
            m_spokenQuestion->refresh();
        });
        connect(m_spokenQuestion, &SpokenQuestion::availableChanged, this, &AssistantSettings::refreshVoice);
    }
    return box;
}

QGroupBox* AssistantSettings::makeVoiceBox(SpeechOutput* speech)
{
    auto* box = new QGroupBox(QStringLiteral("Stimme"), this);
    auto* voiceLayout = new QVBoxLayout(box);
    QString why;
    if (!speech || !speech->available(&why)) {
        voiceLayout->addWidget(FormText::note(why.isEmpty() ? QStringLiteral("Keine Sprachausgabe gefunden.") : why));
        return box;
    }
    auto* voiceForm = new QFormLayout;
    m_voice = new QComboBox(box);
    m_voice->setObjectName(QStringLiteral("voice"));
    // espeak-ng lists its voices in the background: the page shows the
    // last list at once and the new one when it has come.
    fillVoices(speech->listedVoices());
    connect(speech, &SpeechOutput::voicesListed, this, [this, speech] { fillVoices(speech->listedVoices()); });
    m_speech = speech;
    // The system voice needs speech-dispatcher, which may be missing.
    QString systemWhy;
    const bool systemVoice = speech->systemVoiceAvailable(&systemWhy);
    auto* systemNote = FormText::note(systemWhy);
    systemNote->setObjectName(QStringLiteral("systemVoiceNote"));
    const auto showNote = [this, systemNote, systemVoice] {
        systemNote->setVisible(!systemVoice && m_voice->currentData().toString() == u"system");
    };
    connect(m_voice, &QComboBox::currentIndexChanged, this, [this, showNote] {
        const QString id = m_voice->currentData().toString();
        m_prefs.setSpeechVoiceID(id.isEmpty() ? OptionalText() : OptionalText(id));
        showNote();
    });
    voiceForm->addRow(QStringLiteral("Stimme"), m_voice);
    voiceForm->addRow(systemNote);
    showNote();
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("langsam"), box));
    m_rate = new QSlider(Qt::Horizontal, box);
    m_rate->setObjectName(QStringLiteral("rate"));
    m_rate->setRange(0, rateSteps);
    const double rate = std::clamp(m_prefs.speechRate(), minRate, maxRate);
    m_rate->setValue(int(std::lround((rate - minRate) / (maxRate - minRate) * rateSteps)));
    rateRow->addWidget(m_rate, 1);
    rateRow->addWidget(new QLabel(QStringLiteral("schnell"), box));
    voiceForm->addRow(QStringLiteral("Tempo"), rateRow);
    voiceLayout->addLayout(voiceForm);
    connect(m_rate, &QSlider::valueChanged, this, [this](int value) {
        m_prefs.setSpeechRate(minRate + (maxRate - minRate) * value / rateSteps);
    });
    auto* sample = new QPushButton(QStringLiteral("Probehören"), box);
    sample->setObjectName(QStringLiteral("sample"));
    connect(sample, &QPushButton::clicked, this,
            [this] { m_assistant.say(QStringLiteral("Grüezi! So klinge ich, wenn ich dir antworte.")); });
    voiceLayout->addWidget(sample, 0, Qt::AlignLeft);
    voiceLayout->addWidget(FormText::caption(QStringLiteral(
        "Die Stimmen von espeak-ng, gesprochen auf diesem Computer. «Systemstimme» nimmt die Stimme, die "
        "speech-dispatcher als Standard eingestellt hat (spd-conf).")));
    return box;
}

QGroupBox* AssistantSettings::makeTryBox()
{
    auto* box = new QGroupBox(QStringLiteral("Ausprobieren"), this);
    auto* tryRow = new QHBoxLayout(box);
    tryRow->addWidget(new QLabel(QStringLiteral("Frage"), box));
    m_question = new QLineEdit(QStringLiteral("Was kannst du für mich tun?"), box);
    m_question->setObjectName(QStringLiteral("question"));
    tryRow->addWidget(m_question, 1);
    m_ask = new QPushButton(QStringLiteral("Fragen"), box);
    m_ask->setObjectName(QStringLiteral("ask"));
    tryRow->addWidget(m_ask);
    connect(m_ask, &QPushButton::clicked, this, [this] {
        m_assistant.ask(m_question->text(), false);
        IslandController::shared().open(std::nullopt, true, false);
    });
    return box;
}

void AssistantSettings::fillVoices(const QList<SpeechVoice>& voices)
{
    const QSignalBlocker quiet(m_voice);
    m_voice->clear();
    m_voice->addItem(QStringLiteral("Automatisch (beste deutsche Stimme)"), QString());
    m_voice->addItem(QStringLiteral("Systemstimme (Standard von speech-dispatcher)"), QStringLiteral("system"));
    for (const SpeechVoice& voice : voices)
        m_voice->addItem(voiceTitle(voice), voice.identifier);
    const QString chosen = m_prefs.speechVoiceID().value_or(QString());
    if (m_voice->findData(chosen) < 0 && !chosen.isEmpty())
        m_voice->addItem(chosen, chosen); // a voice not listed (yet or any more) stays chosen
    m_voice->setCurrentIndex(qMax(0, m_voice->findData(chosen)));
}

void AssistantSettings::refreshVoice()
{
    // The chord works while voice control runs.
    const QString chord = m_prefs.modules().contains(Module::voice) ? QStringLiteral(" oder Strg+Umschalt halten") : QString();
    m_spoken->setText(m_spokenQuestion->available() ? QStringLiteral("Mikrofon auf der Seite «Fragen»") + chord
                                                    : QStringLiteral("⚠ ") + m_spokenQuestion->reason());
}

void AssistantSettings::refresh()
{
    const AssistantState state = m_assistant.modelState();
    m_state->setText(state.isAvailable() ? QStringLiteral("✓ Sprachmodell ist bereit") : QStringLiteral("⚠ ") + state.reason);
    m_ask->setEnabled(state.isAvailable() && m_prefs.modules().contains(Module::island));
}

QString AssistantSettings::voiceTitle(const SpeechVoice& voice)
{
    // espeak-ng names its voices in English and by language code.
    static const QMap<QString, QString> names{{QStringLiteral("German"), QStringLiteral("Deutsch")}};
    static const QMap<QString, QString> regions{{QStringLiteral("de-ch"), QStringLiteral("Schweiz")},
                                                {QStringLiteral("de-at"), QStringLiteral("Österreich")},
                                                {QStringLiteral("de-de"), QStringLiteral("Deutschland")},
                                                {QStringLiteral("de-li"), QStringLiteral("Liechtenstein")}};
    QString title = names.value(voice.name, voice.name);
    const QString region = regions.value(voice.language.toLower());
    if (!region.isEmpty())
        title += QStringLiteral(" (") + region + QLatin1Char(')');
    return title + QStringLiteral(" · espeak-ng");
}
