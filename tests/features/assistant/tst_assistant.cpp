#include "features/assistant/assistant.h"
#include "scripted_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Fixture {
    Fixture()
    {
        auto owned = std::make_unique<ScriptedModel>();
        model = owned.get();
        assistant = Assistant::makeForTesting(std::move(owned), [this] { return now; }, {}, conversation);
    }
    QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    ScriptedConversation conversation;
    ScriptedModel* model = nullptr;
    std::unique_ptr<Assistant> assistant;
};

} // namespace

class TestAssistant : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blankQuestionChangesNothing()
    {
        Fixture f;
        f.assistant->ask(QStringLiteral(" \n\t "), false);
        QVERIFY(f.assistant->turns().isEmpty());
        QVERIFY(!f.assistant->visible());
        QVERIFY(f.model->sessions.isEmpty());
    }

    void unavailableModelGivesOneFailedTurn()
    {
        Fixture f;
        f.model->current = AssistantState::unavailable(QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar."));
        f.assistant->ask(QStringLiteral("Hallo"), false);
        QCOMPARE(f.assistant->turns().size(), 1);
        const Assistant::Turn turn = f.assistant->turns().constFirst();
        QVERIFY(turn.done && turn.failed);
        QCOMPARE(turn.answer, QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar."));
        QVERIFY(f.assistant->visible());
        QVERIFY(!f.assistant->busy());
        QVERIFY(f.model->sessions.isEmpty());
    }

    void answerStreamsIntoItsTurn()
    {
        Fixture f;
        QSignalSpy turns(f.assistant.get(), &Assistant::turnsChanged);
        f.assistant->ask(QStringLiteral("  Wie viele Tage hat eine Woche?\n"), false);
        QVERIFY(f.assistant->busy());
        ScriptedSession* session = f.model->last();
        QCOMPARE(session->prompts, QStringList{QStringLiteral("Wie viele Tage hat eine Woche?")});
        QVERIFY(f.model->lastInstructions.contains(QStringLiteral("Jetzt ist Donnerstag, 5. März 2026")));
        f.assistant->ask(QStringLiteral("Noch eine Frage"), false);
        QCOMPARE(f.assistant->turns().size(), 1);
        session->snapshot(QStringLiteral("Sieben"));
        QCOMPARE(f.assistant->turns().constFirst().answer, QStringLiteral("Sieben"));
        QVERIFY(!f.assistant->turns().constFirst().done);
        session->snapshot(QStringLiteral("Sieben Tage."));
        session->end();
        const Assistant::Turn turn = f.assistant->turns().constFirst();
        QCOMPARE(turn.answer, QStringLiteral("Sieben Tage."));
        QVERIFY(turn.done && !turn.failed);
        QVERIFY(!f.assistant->busy());
        QVERIFY(turns.count() >= 4);
    }

    void idleConversationStartsAfresh_data()
    {
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("sessions");
        QTest::newRow("300 s keeps it") << 300 << 2 << 1;
        QTest::newRow("301 s clears it") << 301 << 1 << 2;
    }
    void idleConversationStartsAfresh()
    {
        QFETCH(int, idle);
        QFETCH(int, turns);
        QFETCH(int, sessions);
        Fixture f;
        f.assistant->ask(QStringLiteral("Eins"), false);
        f.now = f.now.addSecs(20); // the idle time counts from the answer's end
        f.model->last()->end();
        f.now = f.now.addSecs(idle);
        f.assistant->ask(QStringLiteral("Zwei"), false);
        QCOMPARE(f.assistant->turns().size(), turns);
        QCOMPARE(f.model->sessions.size(), sessions);
        QCOMPARE(f.assistant->turns().constLast().question, QStringLiteral("Zwei"));
    }

    void lateSnapshotNeverFillsTheNextConversation()
    {
        Fixture f;
        f.assistant->ask(QStringLiteral("Lange Antwort"), false);
        QPointer<ScriptedSession> old = f.model->last();
        old->snapshot(QStringLiteral("Es war einmal"));
        f.now = f.now.addSecs(301); // still streaming after the idle limit
        f.assistant->ask(QStringLiteral("Neue Frage"), false);
        QVERIFY(old.isNull()); // replaced and cancelled with its transfer
        QCOMPARE(f.assistant->turns().size(), 1);
        QVERIFY(f.assistant->busy());
        f.model->last()->snapshot(QStringLiteral("Neu"));
        QCOMPARE(f.assistant->turns().constFirst().answer, QStringLiteral("Neu"));
    }

    void newConversationWhileStreaming()
    {
        Fixture f;
        f.assistant->ask(QStringLiteral("Frage"), false);
        QPointer<ScriptedSession> session = f.model->last();
        f.assistant->newConversation();
        QVERIFY(f.assistant->turns().isEmpty());
        QVERIFY(!f.assistant->busy());
        QVERIFY(session.isNull());
        QVERIFY(f.assistant->visible()); // the card stays
    }

    void failuresShowTheirSentence_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        using F = AssistantRules::Failure;
        QTest::newRow("context") << int(F::contextExceeded) << QString()
                                 << QStringLiteral("Das Gespräch ist zu lang geworden. Starte ein neues Gespräch.");
        QTest::newRow("other") << int(F::other) << QStringLiteral("Die Verbindung zum Sprachmodell ist abgebrochen.")
                               << QStringLiteral("Das hat nicht geklappt: Die Verbindung zum Sprachmodell ist abgebrochen.");
    }
    void failuresShowTheirSentence()
    {
        QFETCH(int, failure);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        Fixture f;
        f.assistant->ask(QStringLiteral("Frage"), true);
        f.model->last()->snapshot(QStringLiteral("Halb"));
        f.model->last()->end(ModelError{AssistantRules::Failure(failure), detail});
        const Assistant::Turn turn = f.assistant->turns().constFirst();
        QVERIFY(turn.done && turn.failed);
        QCOMPARE(turn.answer, text);
        QVERIFY(!f.assistant->busy());
        // The conversation stays: the next question goes to the same session.
        f.assistant->ask(QStringLiteral("Weiter"), false);
        QCOMPARE(f.model->sessions.size(), 1);
        QCOMPARE(f.assistant->turns().size(), 2);
    }

    void copyLastAnswer()
    {
        Fixture f;
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        f.assistant->copyLastAnswer();
        f.assistant->ask(QStringLiteral("Frage"), false);
        f.assistant->copyLastAnswer();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        f.model->last()->snapshot(QStringLiteral("Antwort"));
        f.model->last()->end();
        f.assistant->copyLastAnswer();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Antwort"));
    }

    // A spoken question in conversation mode is read aloud; once the answer
    // has been said, the assistant listens for the next one, until a goodbye.
    void spokenConversationListensAgainUntilGoodbye()
    {
        Fixture f;
        QSignalSpy spy(f.assistant.get(), &Assistant::conversationActiveChanged);
        f.assistant->askSpoken(QStringLiteral("Wie viele Tage hat eine Woche?"));
        QVERIFY(f.assistant->conversationActive());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.conversation.shown, 1);
        f.model->last()->snapshot(QStringLiteral("Sieben."));
        f.model->last()->end();
        f.assistant->speechFinished();
        QCOMPARE(f.conversation.listened, 1);
        QVERIFY(f.assistant->conversationActive());

        f.assistant->askSpoken(QStringLiteral("Und ein Jahr?"));
        QCOMPARE(f.model->sessions.size(), 1); // the same conversation
        f.model->last()->end();
        f.assistant->speechFinished();
        QCOMPARE(f.conversation.listened, 2);

        // "Danke" is no question: the mode ends, and the "Gern geschehen."
        // that follows does not listen again.
        f.assistant->askSpoken(QStringLiteral("Danke!"));
        QVERIFY(!f.assistant->conversationActive());
        QCOMPARE(f.assistant->turns().size(), 2);
        f.assistant->speechFinished();
        QCOMPARE(f.conversation.listened, 2);
    }

    void spokenAnswerEndsTheModeWhereNoOneSeesIt_data()
    {
        QTest::addColumn<bool>("islandOpen");
        QTest::addColumn<bool>("cardVisible");
        QTest::addColumn<bool>("canListen");
        QTest::addColumn<bool>("listensAgain");
        QTest::newRow("island open") << true << false << true << true;
        QTest::newRow("card visible, island closed") << false << true << true << true;
        QTest::newRow("neither") << false << false << true << false;
        QTest::newRow("no microphone or engine") << true << true << false << false;
    }
    void spokenAnswerEndsTheModeWhereNoOneSeesIt()
    {
        QFETCH(bool, islandOpen);
        QFETCH(bool, cardVisible);
        QFETCH(bool, canListen);
        QFETCH(bool, listensAgain);
        Fixture f;
        f.conversation.open = islandOpen;
        f.conversation.canListen = canListen;
        f.assistant->askSpoken(QStringLiteral("Wie spät ist es?"));
        f.model->last()->end();
        f.assistant->setVisible(cardVisible);
        f.assistant->speechFinished();
        QCOMPARE(f.assistant->conversationActive(), listensAgain);
        // Stopped speech ends in no speechFinished(); an end without the mode
        // does nothing.
        f.assistant->setConversationActive(false);
        const int listened = f.conversation.listened;
        f.assistant->speechFinished();
        QCOMPARE(f.conversation.listened, listened);
    }

    void withoutConversationModeASpokenQuestionIsAskedOnce()
    {
        Fixture f;
        f.conversation.mode = false;
        f.assistant->askSpoken(QStringLiteral("Wie spät ist es?"));
        QVERIFY(!f.assistant->conversationActive());
        QCOMPARE(f.assistant->turns().size(), 1);
        QCOMPARE(f.conversation.shown, 1);
        f.model->last()->end();
        f.assistant->speechFinished();
        QCOMPARE(f.conversation.listened, 0);
    }

    // A one-shot answer (the desktop intent) has a session of its own: the
    // card's conversation is neither shown nor changed.
    void answerOnceLeavesTheConversationAlone()
    {
        Fixture f;
        f.assistant->ask(QStringLiteral("Erste Frage"), false);
        ScriptedSession* conversation = f.model->last();
        std::optional<std::pair<QString, bool>> got;
        f.assistant->setVisible(false);
        f.assistant->answerOnce(QStringLiteral("  Wie viele Tage hat eine Woche?"),
                                [&got](const QString& answer, bool failed) { got = std::pair(answer, failed); });
        QCOMPARE(f.model->sessions.size(), 2);
        ScriptedSession* once = f.model->last();
        QVERIFY(once != conversation);
        QVERIFY(f.model->lastInstructions.contains(QStringLiteral("Jetzt ist Donnerstag, 5. März 2026")));
        QCOMPARE(once->prompts, QStringList{QStringLiteral("  Wie viele Tage hat eine Woche?")}); // not trimmed
        once->snapshot(QStringLiteral("Sieben"));
        once->snapshot(QStringLiteral("Sieben Tage."));
        once->end();
        QCOMPARE(got, std::optional(std::pair(QStringLiteral("Sieben Tage."), false)));
        QCOMPARE(f.assistant->turns().size(), 1);
        QVERIFY(!f.assistant->visible());
        QVERIFY(conversation->responding());

        // A failed generation is the caller's error; no model is an answer.
        got.reset();
        f.assistant->answerOnce(QStringLiteral("Noch eine"), [&got](const QString& answer, bool failed) { got = std::pair(answer, failed); });
        f.model->last()->end(ModelError{AssistantRules::Failure::guardrail, {}});
        QCOMPARE(got, std::optional(std::pair(QStringLiteral("Dazu kann ich nichts sagen."), true)));
        f.model->current = AssistantState::unavailable(QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar."));
        const int refreshes = f.model->refreshes;
        got.reset();
        f.assistant->answerOnce(QStringLiteral("Hallo"), [&got](const QString& answer, bool failed) { got = std::pair(answer, failed); });
        QCOMPARE(f.model->refreshes, refreshes + 1); // a server started since answers
        QCOMPARE(got, std::optional(std::pair(QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar."), false)));
        QCOMPARE(f.model->sessions.size(), 3);
    }
};

QTEST_MAIN(TestAssistant)
#include "tst_assistant.moc"
