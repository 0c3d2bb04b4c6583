#include "platform/speech_output.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

class TestSpeechOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("needs espeak-ng (scripts/install-deps.sh)");
    }

    void voiceAndTempoReachTheEngine_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("argv");
        QTest::newRow("automatic, normal") << QString() << 0.5
                                           << QStringList{QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-s"),
                                                          QStringLiteral("175")};
        QTest::newRow("system voice, slow") << QStringLiteral("system") << 0.35
                                            << QStringList{QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-s"),
                                                           QStringLiteral("122")};
        QTest::newRow("chosen voice, fast") << QStringLiteral("gmw/de") << 0.6
                                            << QStringList{QStringLiteral("-v"), QStringLiteral("gmw/de"), QStringLiteral("-s"),
                                                           QStringLiteral("210")};
    }
    void voiceAndTempoReachTheEngine()
    {
        QFETCH(QString, voice);
        QFETCH(double, rate);
        QFETCH(QStringList, argv);
        SpeechOutput speech({});
        const SpeechOutput::Utterance u{QStringLiteral("-v evil"), voice.isEmpty() ? std::nullopt : std::optional(voice), rate};
        // The text never becomes an argument: it goes to standard input.
        QCOMPARE(speech.arguments(u), argv);
    }

    void stopReportsNoEnd()
    {
        SpeechOutput speech({});
        QSignalSpy finished(&speech, &SpeechOutput::finished);
        QSignalSpy failed(&speech, &SpeechOutput::failed);
        speech.speak(QStringLiteral("Ein ziemlich langer Satz, der nicht zu Ende gesprochen wird, weil er gestoppt wird."));
        QVERIFY(speech.speaking());
        speech.stop();
        QVERIFY(!speech.speaking());
        QTest::qWait(300);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.count(), 0);
    }

    void naturalEndIsReported()
    {
        SpeechOutput speech({});
        QSignalSpy finished(&speech, &SpeechOutput::finished);
        speech.speak(QStringLiteral("Ja?"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(!speech.speaking());
        QVERIFY(speech.lastError().isEmpty());
    }

    void germanVoicesAreListed()
    {
        SpeechOutput speech({});
        const QList<SpeechVoice> voices = speech.voices();
        QVERIFY(!voices.isEmpty());
        for (const SpeechVoice& voice : voices)
            QVERIFY2(voice.language.startsWith(QLatin1String("de")), qPrintable(voice.language));
    }
};

QTEST_GUILESS_MAIN(TestSpeechOutput)
#include "tst_speech_output.moc"
