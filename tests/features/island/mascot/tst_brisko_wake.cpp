// "Hey Brisko": the phrase matcher, the restart waits, and the listener on a
// scripted recogniser and microphone: it listens while its conditions hold,
// hands the microphone to a question on the phrase, resumes when no question
// takes it, backs off after errors and says nothing stale when halted.

#include "features/island/mascot/brisko_wake.h"
#include "features/island/mascot/rules/brisko_wake_phrase.h"
#include "platform/fake/audio_capture_fake.h"
#include "platform/fake/speech_recognizer_fake.h"
#include "support/patience.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Step = SpeechRecognizerFake::Step;

class TstBriskoWake final : public QObject {
    Q_OBJECT

    struct World final : BriskoWake::Reaction {
        bool conditions = true;
        bool engineAnswers = true;
        bool microphoneWorks = true;
        qint64 now = 100000;
        QPointer<SpeechRecognizerFake> recognizer;
        QPointer<AudioCaptureFake> capture;
        QStringList calls;
        bool questionBegins = true;
        std::unique_ptr<BriskoWake> wake;

        World()
        {
            wake = std::make_unique<BriskoWake>(
                *this, [this] { return conditions; },
                [this] {
                    auto made = std::make_unique<AudioCaptureFake>();
                    made->refuse = !microphoneWorks;
                    capture = made.get();
                    return made;
                },
                [this] {
                    auto made = std::make_unique<SpeechRecognizerFake>();
                    made->unavailable = !engineAnswers;
                    recognizer = made.get();
                    return made;
                },
                [this] { return now; });
        }
        void openIsland() override { calls << QStringLiteral("open"); }
        void playTap() override { calls << QStringLiteral("tap"); }
        void sayYes() override { calls << QStringLiteral("Ja?"); }
        bool beginQuestion() override
        {
            calls << QStringLiteral("ask");
            if (questionBegins)
                wake->takeMicrophone();
            return questionBegins;
        }
    };

private Q_SLOTS:
    void phrase_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<bool>("heard");
        QTest::newRow("plain") << "hey brisko" << true;
        QTest::newRow("capitals and comma") << "Hey, Brisko!" << true;
        QTest::newRow("inside a sentence") << "also hallo brisko wie gehts" << true;
        QTest::newRow("hei") << "hei brisko" << true;
        QTest::newRow("halo") << "halo brisko" << true;
        QTest::newRow("hi") << "hi brisko" << true;
        QTest::newRow("hu") << "hü brisko" << true;
        QTest::newRow("shortened name") << "hey brisk" << true;
        QTest::newRow("shortened after hallo") << "Hallo Brisk" << true;
        QTest::newRow("halo shortened") << "halo brisk" << false;
        QTest::newRow("hu shortened") << "hu brisk" << false;
        QTest::newRow("name alone") << "brisko" << false;
        QTest::newRow("digits between") << "hey 2 brisko" << true;
        QTest::newRow("other greeting") << "servus brisko" << false;
        QTest::newRow("umlaut name") << "hey brüsko" << false;
        QTest::newRow("empty") << "" << false;
    }
    void phrase()
    {
        QFETCH(QString, transcript);
        QFETCH(bool, heard);
        QCOMPARE(BriskoWakePhrase::heard(transcript), heard);
    }

    void restartWaits_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("ms");
        QTest::newRow("first") << 1 << 1200;
        QTest::newRow("second") << 2 << 2400;
        QTest::newRow("fourth") << 4 << 9600;
        QTest::newRow("capped") << 7 << 60000;
        QTest::newRow("many") << 1000 << 60000;
    }
    void restartWaits()
    {
        QFETCH(int, failures);
        QFETCH(int, ms);
        QCOMPARE(BriskoWakePhrase::restartDelayMs(failures), ms);
    }

    void listensAndHandsOverOnThePhrase()
    {
        World w;
        w.wake->update();
        QVERIFY(w.wake->running());
        QCOMPARE(w.wake->message(), BriskoWake::listeningText());
        QCOMPARE(w.capture->format(), (AudioCapture::Format{16000, 1}));
        w.recognizer->setScript({{Step::Kind::partial, QStringLiteral("hallo")},
                                 {Step::Kind::partial, QStringLiteral("hallo brisko")}});
        w.capture->push(QByteArray(3200, '\1'));
        QVERIFY(w.wake->running());
        QCOMPARE(w.recognizer->fedBytes(), 3200);
        w.capture->push(QByteArray(3200, '\1'));
        // Heard on a partial: the microphone is free at once.
        QVERIFY(!w.wake->running());
        QVERIFY(w.wake->paused());
        QVERIFY(!w.recognizer || !w.recognizer->active());
        QCOMPARE(w.calls, (QStringList{"open", "tap", "Ja?"}));
        // Half a second later the question begins and keeps the microphone.
        QTRY_COMPARE_WITH_TIMEOUT(w.calls.size(), 4, patience);
        QCOMPARE(w.calls.last(), QStringLiteral("ask"));
        // The limit that frees a microphone no question took does not end
        // this one: it is off, or it has run out and left the listener paused.
        for (QTimer* limit : w.wake->findChildren<QTimer*>()) {
            if (limit->interval() != BriskoWake::handOffLimitMs || !limit->isActive())
                continue;
            QSignalSpy ranOut(limit, &QTimer::timeout);
            QVERIFY(ranOut.wait(patience));
        }
        QVERIFY(w.wake->paused());
        QVERIFY(!w.wake->running());
        // The question is over: listening again.
        w.wake->giveBackMicrophone();
        QVERIFY(w.wake->running());
        QVERIFY(!w.wake->paused());

        // The same utterance's next partial within 2 s fires nothing.
        w.now += 1500;
        w.recognizer->play({Step::Kind::partial, QStringLiteral("hey brisko")});
        QCOMPARE(w.calls.size(), 4);
        QVERIFY(w.wake->running());
        w.now += 600;
        w.recognizer->play({Step::Kind::result, QStringLiteral("hey brisko")});
        QVERIFY(w.wake->paused());
        QCOMPARE(w.calls.mid(4, 3), (QStringList{"open", "tap", "Ja?"}));
    }

    void aQuestionThatNeverBeginsResumes()
    {
        World w;
        w.questionBegins = false;
        w.wake->update();
        w.recognizer->play({Step::Kind::partial, QStringLiteral("hey brisko")});
        QVERIFY(w.wake->paused());
        QTRY_VERIFY_WITH_TIMEOUT(w.wake->running(), BriskoWake::handOffLimitMs + 1000);
        QVERIFY(!w.wake->paused());
        QCOMPARE(w.calls.last(), QStringLiteral("ask"));
    }

    void errorsBackOffAndResultsReset()
    {
        World w;
        w.engineAnswers = false;
        w.wake->update();
        QTRY_COMPARE_WITH_TIMEOUT(w.wake->pendingRestartMs(), 1200, patience);
        QVERIFY(!w.wake->running());
        QCOMPARE(w.wake->message(), QStringLiteral("Spracherkennung ist gerade nicht verfügbar."));
        // Each failed try doubles the wait.
        w.wake->update();
        QTRY_COMPARE_WITH_TIMEOUT(w.wake->pendingRestartMs(), 2400, patience);
        w.wake->update();
        QTRY_COMPARE_WITH_TIMEOUT(w.wake->pendingRestartMs(), 4800, patience);

        // The engine is back: a result without the phrase keeps listening
        // and the next error waits the shortest time again.
        w.engineAnswers = true;
        w.wake->update();
        QVERIFY(w.wake->running());
        QCOMPARE(w.wake->pendingRestartMs(), -1);
        w.recognizer->play({Step::Kind::result, QStringLiteral("wie spät ist es")});
        QVERIFY(w.wake->running());
        QCOMPARE(w.wake->failures(), 0);
        w.recognizer->play({Step::Kind::fail, {}});
        QVERIFY(!w.wake->running());
        QCOMPARE(w.wake->pendingRestartMs(), 1200);

        // A microphone that does not start says so and backs off too.
        w.microphoneWorks = false;
        w.wake->update();
        QVERIFY(w.wake->pendingRestartMs() >= 1200);
        QCOMPARE(w.wake->message(), BriskoWake::microphoneText());
    }

    void haltsWhenAConditionGoes()
    {
        World w;
        w.wake->update();
        QVERIFY(w.wake->running());
        QPointer<SpeechRecognizerFake> take = w.recognizer;
        w.conditions = false;
        w.wake->update();
        QVERIFY(!w.wake->running());
        QVERIFY(w.wake->message().isEmpty());
        QVERIFY(!take || !take->active());
        // Paused by a question, then switched off: nothing stays paused.
        w.conditions = true;
        w.wake->update();
        w.wake->takeMicrophone();
        QVERIFY(w.wake->paused());
        w.conditions = false;
        w.wake->update();
        QVERIFY(!w.wake->paused());
        // No restart is pending for a listener that is off.
        QCOMPARE(w.wake->pendingRestartMs(), -1);
    }
};

QTEST_MAIN(TstBriskoWake)
#include "tst_brisko_wake.moc"
