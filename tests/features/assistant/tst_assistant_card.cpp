#include "features/assistant/assistant.h"
#include "features/assistant/views/assistant_card.h"
#include "features/island/views/content_style.h"
#include "scripted_model.h"
#include "ui/island_icon_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

namespace {

struct Fixture {
    explicit Fixture(AssistantState state = AssistantState::available())
    {
        auto owned = std::make_unique<ScriptedModel>();
        owned->current = state;
        model = owned.get();
        assistant = Assistant::makeForTesting(std::move(owned), {}, {});
        card = std::make_unique<AssistantCard>(*assistant);
        card->resize(520, 300);
    }
    ScriptedModel* model = nullptr;
    std::unique_ptr<Assistant> assistant;
    std::unique_ptr<AssistantCard> card;
};

QColor textColor(QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class TestAssistantCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyListShowsHintOrReason()
    {
        Fixture ready;
        QVERIFY(ready.card->hintText().startsWith(QStringLiteral("Tipp auf das Mikrofon und sprich, oder schreib.")));
        Fixture off(AssistantState::unavailable(QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar.")));
        QCOMPARE(off.card->hintText(), QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar."));
        // The question asked anyway becomes a failed turn in the warm colour.
        off.card->input()->setText(QStringLiteral("Hallo"));
        QTest::keyClick(off.card->input(), Qt::Key_Return);
        QCOMPARE(off.card->answerLabels().size(), 1);
        QCOMPARE(textColor(off.card->answerLabels().constFirst()), ContentStyle::color(ContentStyle::Role::warm));
    }

    void streamingTurnGrowsInPlace()
    {
        Fixture f;
        f.card->input()->setText(QStringLiteral("  Frage  "));
        QTest::keyClick(f.card->input(), Qt::Key_Return);
        QVERIFY(f.card->input()->text().isEmpty());
        QVERIFY(!f.card->sendButton()->isEnabled());
        QCOMPARE(f.card->answerLabels().size(), 1);
        QLabel* answer = f.card->answerLabels().constFirst();
        auto* progress = f.card->findChild<QProgressBar*>(QStringLiteral("answerProgress"));
        QVERIFY(progress && !progress->isHidden());
        QVERIFY(answer->isHidden());

        f.model->last()->snapshot(QStringLiteral("<b>Sieben</b>"));
        QCOMPARE(f.card->answerLabels().constFirst(), answer); // the same label, new text
        QCOMPARE(answer->text(), QStringLiteral("<b>Sieben</b>"));
        QCOMPARE(answer->textFormat(), Qt::PlainText);
        QVERIFY(!answer->isHidden() && progress->isHidden());
        f.model->last()->end();
        QVERIFY(f.card->sendButton()->isEnabled());
        QCOMPARE(textColor(answer), ContentStyle::color(ContentStyle::Role::primary));

        // While the next answer is produced Return still hands the text on,
        // and the core drops it.
        f.card->input()->setText(QStringLiteral("Zweite"));
        QTest::keyClick(f.card->input(), Qt::Key_Return);
        f.card->input()->setText(QStringLiteral("Dritte"));
        QTest::keyClick(f.card->input(), Qt::Key_Return);
        QVERIFY(f.card->input()->text().isEmpty());
        QCOMPARE(f.card->answerLabels().size(), 2);
    }

    void blankInputAddsNothing()
    {
        Fixture f;
        f.card->input()->setText(QStringLiteral("   "));
        QTest::keyClick(f.card->input(), Qt::Key_Return);
        QVERIFY(f.card->input()->text().isEmpty());
        QVERIFY(f.assistant->turns().isEmpty());
    }

    void headerButtonsAct()
    {
        Fixture f;
        f.card->input()->setText(QStringLiteral("Frage"));
        QTest::keyClick(f.card->input(), Qt::Key_Return);
        QVERIFY(f.assistant->visible());
        f.card->findChild<IslandIconButton*>(QStringLiteral("plus.bubble"))->click();
        QVERIFY(f.assistant->turns().isEmpty());
        QVERIFY(!f.card->hintText().isEmpty());
        f.card->findChild<IslandIconButton*>(QStringLiteral("xmark"))->click();
        QVERIFY(!f.assistant->visible());
    }
};

QTEST_MAIN(TestAssistantCard)
#include "tst_assistant_card.moc"
