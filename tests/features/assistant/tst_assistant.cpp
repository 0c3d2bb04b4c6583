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
        assistant = Assistant::makeForTesting(std::move(owned), [this] { return now; }, {});
    }
    QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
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

    void spokenConversationEndsWithoutVoiceInput()
    {
        Fixture f;
        QSignalSpy spy(f.assistant.get(), &Assistant::conversationActiveChanged);
        f.assistant->setConversationActive(true);
        f.assistant->setConversationActive(true);
        QCOMPARE(spy.count(), 1);
        f.assistant->speechFinished();
        QVERIFY(!f.assistant->conversationActive());
    }
};

QTEST_MAIN(TestAssistant)
#include "tst_assistant.moc"
