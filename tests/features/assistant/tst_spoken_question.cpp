// Questions asked aloud on the card's microphone, on a scripted recogniser
// and microphone; and the dictation clean-up on a scripted model.

#include "core/prefs.h"
#include "features/assistant/assistant.h"
#include "features/assistant/assistant_settings.h"
#include "features/assistant/spoken_question.h"
#include "features/assistant/views/assistant_card.h"
#include "platform/fake/audio_capture_fake.h"
#include "platform/fake/speech_recognizer_fake.h"
#include "scripted_model.h"
#include "ui/island_icon_button.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using Step = SpeechRecognizerFake::Step;

namespace {

struct Fixture final : SpokenQuestion::Surroundings {
    Fixture()
    {
        auto owned = std::make_unique<ScriptedModel>();
        model = owned.get();
        assistant = Assistant::makeForTesting(std::move(owned), {}, {}, conversation);
        voice = std::make_unique<SpokenQuestion>(
            *assistant, *this,
            [this] {
                auto made = std::make_unique<AudioCaptureFake>();
                capture = made.get();
                return made;
            },
            [this] {
                auto made = std::make_unique<SpeechRecognizerFake>();
                made->unavailable = !engineAnswers;
                made->setScript(script);
                recognizer = made.get();
                return made;
            });
        card = std::make_unique<AssistantCard>(*assistant, voice.get());
        card->resize(520, 300);
        card->show();
    }
    void takeMicrophone() override { handovers << QStringLiteral("take"); }
    void giveBackMicrophone() override { handovers << QStringLiteral("give back"); }
    void click() { QTest::mouseClick(card->microphoneButton(), Qt::LeftButton); }
    QStringList questions() const
    {
        QStringList out;
        for (const Assistant::Turn& t : assistant->turns())
            out << t.question;
        return out;
    }

    bool engineAnswers = true;
    QList<Step> script;
    ScriptedConversation conversation;
    ScriptedModel* model = nullptr;
    std::unique_ptr<Assistant> assistant;
    std::unique_ptr<SpokenQuestion> voice;
    std::unique_ptr<AssistantCard> card;
    QPointer<AudioCaptureFake> capture;
    QPointer<SpeechRecognizerFake> recognizer;
    QStringList handovers;
};

} // namespace

class TstSpokenQuestion final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void microphoneShowsOnlyWhileAnEngineAnswers()
    {
        Fixture f;
        QVERIFY(!f.card->microphoneButton()->isVisibleTo(f.card.get()));
        f.engineAnswers = false;
        f.voice->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!f.recognizer, patience); // the engine's answer came and the probe went
        QCOMPARE(f.voice->reason(), QStringLiteral("Spracherkennung ist gerade nicht verfügbar."));
        QVERIFY(!f.card->microphoneButton()->isVisibleTo(f.card.get()));
        f.engineAnswers = true;
        f.voice->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(f.voice->available(), patience);
        QVERIFY(f.card->microphoneButton()->isVisibleTo(f.card.get()));
        QVERIFY(f.voice->reason().isEmpty());
        QVERIFY(f.handovers.isEmpty()); // asking the engine takes no microphone
    }

    void firstSettledWordsAreAskedAloud()
    {
        Fixture f;
        f.voice->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(f.voice->available(), patience);
        f.script = {{Step::Kind::partial, QStringLiteral("wie spät")},
                    {Step::Kind::result, QStringLiteral("wie spät ist es")},
                    {Step::Kind::partial, QStringLiteral("und morgen")}};
        f.click();
        QVERIFY(f.voice->listening());
        QCOMPARE(f.capture->format(), (AudioCapture::Format{16000, 1}));
        QCOMPARE(f.card->statusText(), QStringLiteral("Ich höre zu…"));
        QCOMPARE(f.card->microphoneButton()->label(), QStringLiteral("Zuhören beenden"));
        QVERIFY(f.card->microphoneButton()->prominent());
        f.capture->push(QByteArray(3200, '\1'));
        QCOMPARE(f.card->statusText(), QStringLiteral("wie spät"));
        f.capture->push(QByteArray(3200, '\1'));
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.questions(), QStringList{QStringLiteral("wie spät ist es")});
        QCOMPARE(f.model->last()->prompts, QStringList{QStringLiteral("wie spät ist es")});
        QCOMPARE(f.card->microphoneButton()->label(), QStringLiteral("Sprechen"));
        // A question asked aloud opens the spoken conversation and shows the card.
        QVERIFY(f.assistant->conversationActive());
        QCOMPARE(f.conversation.shown, 1);
        QCOMPARE(f.card->statusText(), QStringLiteral("Gespräch läuft. Sag «Danke», um es zu beenden."));
        QCOMPARE(f.handovers, (QStringList{"take", "give back"}));
    }

    void levelOfTheListeningMicrophone()
    {
        Fixture f;
        f.voice->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(f.voice->available(), patience);
        f.script = {{Step::Kind::partial, QStringLiteral("hallo")}};
        QCOMPARE(f.voice->level(), 0.0);
        f.click();
        // Signed 16-bit samples, the loudest 16384 (half of full scale).
        QByteArray pcm;
        for (qint16 sample : {qint16(100), qint16(-16384), qint16(2000)})
            pcm.append(reinterpret_cast<const char*>(&sample), 2);
        f.capture->push(pcm);
        QCOMPARE(f.voice->level(), 0.5);
        f.click();
        QCOMPARE(f.voice->level(), 0.0);
    }

    // The pane's switches of spoken questions write through at once.
    void paneSwitchesOfSpokenQuestions()
    {
        Fixture f;
        Prefs& prefs = Prefs::shared();
        AssistantSettings pane(prefs, *f.assistant, nullptr, nullptr, f.voice.get());
        const QList<std::tuple<const char*, const char*, bool (*)(const Prefs&)>> switches{
            {"assistantSpeaks", "Antworten auf gesprochene Fragen vorlesen", [](const Prefs& p) { return p.assistantSpeaks(); }},
            {"conversationMode", "Gesprächsmodus: nach der Antwort wieder zuhören",
             [](const Prefs& p) { return p.conversationMode(); }},
            {"cleanDictation", "Diktate mit dem Modell bereinigen", [](const Prefs& p) { return p.assistantCleansDictation(); }},
        };
        for (const auto& [name, label, value] : switches) {
            auto* box = pane.findChild<QCheckBox*>(QLatin1String(name));
            QVERIFY2(box, name);
            QCOMPARE(box->text(), QString::fromUtf8(label));
            QCOMPARE(box->isChecked(), value(prefs));
            const bool was = value(prefs);
            box->click();
            QCOMPARE(value(prefs), !was);
            box->click();
            QCOMPARE(value(prefs), was);
        }
        bool note = false;
        for (QLabel* label : pane.findChildren<QLabel*>())
            note = note || label->text() == QStringLiteral("Sprachbefehle (Strg+Super), die Quellix nicht kennt, gehen ebenfalls an den Assistenten.");
        QVERIFY(note);
    }

    void endingListeningHandsTheLastWordsOn()
    {
        Fixture f;
        f.voice->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(f.voice->available(), patience);
        f.script = {{Step::Kind::partial, QStringLiteral("starte")},
                    {Step::Kind::result, QStringLiteral("starte einen Timer")}};
        f.click();
        f.capture->push(QByteArray(3200, '\1'));
        QVERIFY(f.voice->listening());
        f.click(); // "Zuhören beenden": the engine's last result comes
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.questions(), QStringList{QStringLiteral("starte einen Timer")});

        // Nothing said: nothing asked.
        f.script = {};
        f.model->last()->end();
        f.click();
        f.click();
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.questions().size(), 1);
    }

    void silenceEndsAHandsFreeQuestion()
    {
        Fixture f;
        qint64 now = 0;
        f.voice->nowMs = [&now] { return now; };
        f.voice->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(f.voice->available(), patience);
        f.script = {{Step::Kind::partial, QStringLiteral("wie spät")}, {Step::Kind::result, QStringLiteral("wie spät ist es")}};
        f.click();
        now = 5000;
        f.capture->push(QByteArray(3200, '\1'));
        now += SpokenQuestion::pauseMs;
        f.voice->checkSilence();
        QVERIFY(f.voice->listening()); // the pause must be longer
        ++now;
        f.voice->checkSilence();
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.questions(), QStringList{QStringLiteral("wie spät ist es")});

        // Nothing heard: the microphone closes quietly and the conversation ends.
        f.model->last()->end();
        f.assistant->setConversationActive(true);
        f.handovers.clear();
        QSignalSpy failed(f.voice.get(), &SpokenQuestion::failed);
        f.script = {};
        f.click();
        now += SpokenQuestion::nothingMs;
        f.voice->checkSilence();
        QVERIFY(f.voice->listening());
        ++now;
        f.voice->checkSilence();
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.questions().size(), 1);
        QVERIFY(!f.assistant->conversationActive());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(f.handovers, (QStringList{"take", "give back"}));
    }

    void aFailedTakeSaysWhyAndHidesTheMicrophone()
    {
        Fixture f;
        f.voice->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(f.voice->available(), patience);
        f.script = {{Step::Kind::fail, {}}};
        f.assistant->setConversationActive(true);
        f.click();
        f.capture->push(QByteArray(3200, '\1'));
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.card->statusText(), QStringLiteral("Spracherkennung ist gerade nicht verfügbar."));
        QVERIFY(!f.card->microphoneButton()->isVisibleTo(f.card.get()));
        QVERIFY(f.assistant->turns().isEmpty());
        QVERIFY(!f.assistant->conversationActive()); // nothing can hear the next question
        QCOMPARE(f.handovers, (QStringList{"take", "give back"}));
    }

    void dictationCleanUp_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("modelAvailable");
        QTest::addColumn<QString>("answer"); // null: the model fails
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("expected");
        const QString raw = QStringLiteral("ähm ein ganz langes Diktat");
        const QString rules = QStringLiteral("Ein ganz langes Diktat");
        const QString twenty = QStringLiteral("ähm das ist gut, ja!");
        QTest::newRow("12 characters: rules only") << "äh zwölf Ze." << true << "anders" << false << "Zwölf Ze.";
        // The model's answer is taken as it comes: not cleaned again.
        QTest::newRow("13 characters: model") << "äh dreizehn Z" << true << " äh dreizehn Z \n" << true << "äh dreizehn Z";
        QTest::newRow("model unavailable") << raw << false << "x" << false << rules;
        QTest::newRow("blank answer") << raw << true << " \n\n " << true << rules;
        QTest::newRow("model fails") << raw << true << QString() << true << rules;
        QTest::newRow("40 of 20 accepted") << twenty << true << QString(40, u'a') << true << QString(40, u'a');
        QTest::newRow("41 of 20 refused") << twenty << true << QString(41, u'a') << true << "Das ist gut, ja!";
        QTest::newRow("accents count once") << QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")
                                            << true << "x" << false
                                            << QStringLiteral("E\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301");
    }
    void dictationCleanUp()
    {
        QFETCH(QString, raw);
        QFETCH(bool, modelAvailable);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(QString, expected);
        auto owned = std::make_unique<ScriptedModel>();
        ScriptedModel* model = owned.get();
        model->current = modelAvailable ? AssistantState::available()
                                        : AssistantState::unavailable(QStringLiteral("nicht da"));
        ScriptedConversation conversation;
        auto assistant = Assistant::makeForTesting(std::move(owned), {}, {}, conversation);
        std::optional<QString> result;
        assistant->cleanDictation(raw, [&result](const QString& text) { result = text; });
        QCOMPARE(model->sessions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(model->lastInstructions.left(30), QStringLiteral("Schreibe das Diktat als sauber"));
            QCOMPARE(model->last()->prompts, QStringList{raw}); // the raw dictation, not the rules' result
            QVERIFY(!result);
            model->last()->snapshot(answer);
            model->last()->end(answer.isNull() ? std::optional<ModelError>(ModelError{}) : std::nullopt);
        }
        QVERIFY(result);
        QCOMPARE(*result, expected);
        QVERIFY(assistant->turns().isEmpty());
    }
};

QTEST_MAIN(TstSpokenQuestion)
#include "tst_spoken_question.moc"
