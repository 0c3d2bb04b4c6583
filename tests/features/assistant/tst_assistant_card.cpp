#include "features/assistant/assistant.h"
#include "core/prefs.h"
#include "features/assistant/assistant_settings.h"
#include "features/assistant/views/answer_label.h"
#include "features/assistant/views/assistant_card.h"
#include "platform/speech_output.h"
#include "ui/content_style.h"
#include "scripted_model.h"
#include "support/patience.h"
#include "ui/island_icon_button.h"
#include "ui/type_style.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fixture {
    explicit Fixture(AssistantState state = AssistantState::available())
    {
        auto owned = std::make_unique<ScriptedModel>();
        owned->current = state;
        model = owned.get();
        assistant = Assistant::makeForTesting(std::move(owned), {}, {}, conversation);
        card = std::make_unique<AssistantCard>(*assistant);
        card->resize(520, 300);
    }
    ScriptedConversation conversation;
    ScriptedModel* model = nullptr;
    std::unique_ptr<Assistant> assistant;
    std::unique_ptr<AssistantCard> card;
};

QColor textColor(QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

QImage picture(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

/// Reference pictures for people: written only when asked for.
void keep(const QImage& image, const char* name)
{
    if (const QString dir = qEnvironmentVariable("QUELLIX_ASSISTANT_SHOTS"); !dir.isEmpty())
        image.save(QDir(dir).filePath(QLatin1String(name)));
}

QString words(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Wort%1 ").arg(i * 7 % 97);
    return text;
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
        QVERIFY(!(answer->textInteractionFlags() & Qt::TextSelectableByMouse));
        f.model->last()->end();
        QVERIFY(f.card->sendButton()->isEnabled());
        QVERIFY(answer->textInteractionFlags() & Qt::TextSelectableByMouse);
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

    void answerShowsLikePlainLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << QStringLiteral("Sieben.") << 496;
        QTest::newRow("wrapped") << words(1200) << 496;
        QString paragraphs;
        for (int i = 0; i < 12; ++i)
            paragraphs += words(25 + i) + QStringLiteral("\n\n\t");
        QTest::newRow("paragraphs") << paragraphs << 320;
        QTest::newRow("narrow") << words(40) << 150;
        QTest::newRow("breaks and tabs") << QStringLiteral("Erstens:\n\tTee\n\nZweitens:\tKaffee, Äpfel") << 496;
        QTest::newRow("word longer than a line") << QStringLiteral("Kurz ") + QString(120, QLatin1Char('x')) + QStringLiteral(" danach")
                                                 << 300;
        QTest::newRow("empty") << QString() << 496;
    }

    void answerShowsLikePlainLabel()
    {
        // The streaming answer lays its text out itself: the same height and
        // the same pixels as a plain word-wrapped label, in a box of its own
        // height and in a taller one.
        QFETCH(QString, text);
        QFETCH(int, width);
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setWordWrap(true);
        AnswerLabel answer;
        for (QLabel* label : {&plain, static_cast<QLabel*>(&answer)}) {
            label->setFont(TypeStyle::islandBody());
            ContentStyle::tint(label, ContentStyle::Role::primary);
        }
        plain.setText(text);
        // The answer grows to its text as it streams, measured at each step.
        for (qsizetype n = 1; n < text.size(); n += 37) {
            answer.setText(text.left(n));
            QVERIFY(answer.heightForWidth(width) > 0);
        }
        answer.setText(text);
        const int height = plain.heightForWidth(width);
        QCOMPARE(answer.heightForWidth(width), height);
        QCOMPARE(answer.heightForWidth(width + 37), plain.heightForWidth(width + 37));
        if (height <= 0)
            return; // nothing to draw: an empty label has no height of its own
        for (const QSize size : {QSize(width, height), QSize(width, height + 15)}) {
            plain.resize(size);
            answer.resize(size);
            QCOMPARE(picture(answer), picture(plain));
        }
    }

    void longAnswerNotLaidOutAgainPerSnapshot()
    {
        // The layouts around the answer ask its height at several widths per
        // change; a long answer must not be laid out again for each of them,
        // nor as a whole for each word.
        Fixture f;
        f.card->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.card.get()));
        f.assistant->ask(QStringLiteral("Erzähl lange"), false);
        QString text;
        auto stream = [&](int words) {
            for (int i = 0; i < words; ++i) {
                text += QStringLiteral("Wort%1 ").arg(i % 97);
                f.model->last()->snapshot(text);
                QCoreApplication::processEvents();
            }
        };
        // Until the list is full, the scroll area tries a width with and one
        // without its scroll bar; then a snapshot lays out the last couple of
        // dozen lines of the answer, not all of them.
        stream(600);
        auto* answer = qobject_cast<AnswerLabel*>(f.card->answerLabels().constFirst());
        QVERIFY(answer);
        const int before = answer->linesLaidOut();
        stream(100);
        QCOMPARE(answer->text(), text);
        QVERIFY2(answer->linesLaidOut() - before <= 100 * 30, qPrintable(QString::number(answer->linesLaidOut() - before)));
        // Once complete it can be selected, with the same lines.
        const int streamed = answer->heightForWidth(answer->width());
        f.model->last()->end();
        QVERIFY(answer->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(answer->heightForWidth(answer->width()), streamed);
    }

    void cardPictures()
    {
        // The card as a user meets it: the hint, an answer streaming in, a
        // failed turn in the warm colour below a finished one.
        Fixture f;
        f.card->resize(520, 330);
        f.card->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.card.get()));
        QVERIFY(f.card->hintText().startsWith(QStringLiteral("Tipp auf das Mikrofon")));
        keep(picture(*f.card), "card_hint.png");
        f.assistant->ask(QStringLiteral("Was steht heute an?"), false);
        f.model->last()->snapshot(QStringLiteral("Heute um 10 Uhr hast du das Team-Meeting und um 15 Uhr"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.card->answerLabels().isEmpty() && f.card->answerLabels().constFirst()->isVisible(), patience);
        keep(picture(*f.card), "card_streaming.png");
        f.model->last()->snapshot(QStringLiteral("Heute um 10 Uhr hast du das Team-Meeting und um 15 Uhr den Zahnarzt."));
        f.model->last()->end();
        f.assistant->ask(QStringLiteral("Und morgen?"), false);
        f.model->last()->end(ModelError{AssistantRules::Failure::other, QStringLiteral("Die Verbindung ist abgebrochen.")});
        QTRY_COMPARE_WITH_TIMEOUT(f.card->answerLabels().size(), 2, patience);
        QLabel* failed = f.card->answerLabels().constLast();
        QVERIFY(!failed->text().isEmpty());
        QCOMPARE(textColor(failed), ContentStyle::color(ContentStyle::Role::warm));
        keep(picture(*f.card), "card_failed.png");
    }

    void paneListsVoicesWithoutWaiting()
    {
        // A voice list that takes its time: the pane is there before it, with
        // the chosen voice, and gets the list when it has come.
        QTemporaryDir bin;
        const QString espeak = bin.filePath(QStringLiteral("espeak-ng"));
        QFile script(espeak);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nread -r _ < \"$0.go\"\n"
                     "printf 'Pty Language       Age/Gender VoiceName          File                 Other Languages\\n'\n"
                     "printf ' 5  de              --/M      German             gmw/de               \\n'\n"
                     "printf ' 5  de              --/M      de1                mb/mb-de1            \\n'\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(::mkfifo(QFile::encodeName(espeak + QStringLiteral(".go")).constData(), 0600) == 0);
        SpeechOutput speech({}, SpeechOutput::Engines{espeak, QString()});
        Fixture f;
        Prefs& prefs = Prefs::shared();
        prefs.setSpeechVoiceID(OptionalText(QStringLiteral("gmw/de")));
        AssistantSettings pane(prefs, *f.assistant, &speech);
        QComboBox* voices = pane.voicePicker();
        QCOMPARE(voices->count(), 3);
        QCOMPARE(voices->currentData().toString(), QStringLiteral("gmw/de"));
        // The list is asked for once the page is on the screen.
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // The listing runs (it has opened its end of the pipe) and may go on now.
        const QByteArray pipe = QFile::encodeName(espeak + QStringLiteral(".go"));
        int go = -1;
        QTRY_VERIFY_WITH_TIMEOUT((go = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0, patience);
        QCOMPARE(::write(go, "\n", 1), ssize_t(1));
        ::close(go);
        QTRY_COMPARE_WITH_TIMEOUT(voices->itemText(2), QStringLiteral("Deutsch · espeak-ng"), patience);
        QCOMPARE(voices->count(), 3);
        QCOMPARE(voices->currentData().toString(), QStringLiteral("gmw/de"));
        QCOMPARE(prefs.speechVoiceID(), OptionalText(QStringLiteral("gmw/de")));
        prefs.setSpeechVoiceID(OptionalText());
    }

    void pane_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("ready") << true;
        QTest::newRow("not answering") << false;
    }

    void pane()
    {
        // The model's state in words; asking only while it answers; the
        // address as typed goes to the settings.
        QFETCH(bool, available);
        const QString reason = QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar.");
        Fixture f(available ? AssistantState::available() : AssistantState::unavailable(reason));
        Prefs& prefs = Prefs::shared();
        prefs.set(Module::island, true);
        prefs.set(Module::assistant, true);
        AssistantSettings pane(prefs, *f.assistant, nullptr);
        pane.resize(560, pane.sizeHint().height());
        QCOMPARE(pane.stateLabel()->text(),
                 available ? QStringLiteral("✓ Sprachmodell ist bereit") : QStringLiteral("⚠ ") + reason);
        QCOMPARE(pane.askButton()->isEnabled(), available);
        if (available)
            keep(pane.grab().toImage(), "pane.png");
        pane.endpointField()->setText(QStringLiteral("  http://127.0.0.1:8080/v1 "));
        Q_EMIT pane.endpointField()->editingFinished();
        QCOMPARE(prefs.assistantEndpoint(), QStringLiteral("http://127.0.0.1:8080/v1"));
        prefs.setAssistantEndpoint(QStringLiteral("http://127.0.0.1:11434/v1"));
    }

    void voicesByReadableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        // As espeak-ng lists them ("German", "de").
        QTest::newRow("espeak-ng's German") << "German" << "de" << "Deutsch · espeak-ng";
        QTest::newRow("a Swiss variant") << "German" << "de-CH" << "Deutsch (Schweiz) · espeak-ng";
        QTest::newRow("a voice of its own") << "Anna" << "de" << "Anna · espeak-ng";
    }
    void voicesByReadableNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QCOMPARE(AssistantSettings::voiceTitle(SpeechVoice{QStringLiteral("gmw/de"), name, language}), title);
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
