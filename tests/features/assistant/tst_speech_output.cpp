// Speech output: which engine says what (espeak-ng for the chosen and the
// automatic voice, speech-dispatcher's spd-say for the system voice), in
// which order, and the ends it reports. A stand-in spd-say notes what it is
// given; espeak-ng itself speaks where it is installed.

#include "platform/speech_output.h"
#include "support/patience.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// A program that notes its arguments and standard input in `log`, one
/// line each, and takes `seconds` to speak.
QString standIn(const QTemporaryDir& dir, const QString& name, const QString& seconds, int exitCode = 0)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QStringLiteral("#!/bin/sh\n"
                           "case \"$1\" in -C) echo \"cancel\" >> \"%1\"; exit 0;; esac\n"
                           "text=$(cat)\n"
                           "echo \"start $* | $text\" >> \"%1\"\n"
                           "sleep %2\n"
                           "echo \"end $text\" >> \"%1\"\n"
                           "exit %3\n")
                .arg(dir.filePath(QStringLiteral("log")), seconds)
                .arg(exitCode)
                .toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList lines(const QTemporaryDir& dir)
{
    QFile f(dir.filePath(QStringLiteral("log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

SpeechOutput::Utterance voice(const QString& text, const std::optional<QString>& id, double rate = 0.5)
{
    return SpeechOutput::Utterance{text, id, rate};
}

} // namespace

class TestSpeechOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void voiceAndTempoReachTheEngine_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("dispatcher");
        QTest::addColumn<QStringList>("argv");
        QTest::newRow("automatic, normal") << QString() << 0.5 << false
                                           << QStringList{QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-s"),
                                                          QStringLiteral("175")};
        QTest::newRow("chosen voice, fast") << QStringLiteral("gmw/de") << 0.6 << false
                                            << QStringList{QStringLiteral("-v"), QStringLiteral("gmw/de"), QStringLiteral("-s"),
                                                           QStringLiteral("210")};
        // The system voice is speech-dispatcher's own, even with espeak-ng
        // installed: its default voice and language, only the pace set.
        QTest::newRow("system voice, slow") << QStringLiteral("system") << 0.35 << true
                                            << QStringList{QStringLiteral("-w"), QStringLiteral("-e"), QStringLiteral("-r"),
                                                           QStringLiteral("-60")};
    }
    void voiceAndTempoReachTheEngine()
    {
        QFETCH(QString, voice);
        QFETCH(double, rate);
        QFETCH(bool, dispatcher);
        QFETCH(QStringList, argv);
        SpeechOutput speech({}, {QStringLiteral("/opt/espeak-ng"), QStringLiteral("/opt/spd-say")});
        const SpeechOutput::Utterance u{QStringLiteral("-v evil"), voice.isEmpty() ? std::nullopt : std::optional(voice), rate};
        QCOMPARE(speech.program(u), dispatcher ? QStringLiteral("/opt/spd-say") : QStringLiteral("/opt/espeak-ng"));
        // The text never becomes an argument: it goes to standard input.
        QCOMPARE(speech.arguments(u), argv);
    }

    void withoutSpeechDispatcherTheSystemVoiceSaysSo()
    {
        SpeechOutput speech([](const QString& text) { return voice(text, QStringLiteral("system")); },
                            {QStringLiteral("/opt/espeak-ng"), QString()});
        QString why;
        QVERIFY(speech.available());
        QVERIFY(!speech.systemVoiceAvailable(&why));
        QCOMPARE(why, SpeechOutput::systemVoiceMissingText());
        QSignalSpy failed(&speech, &SpeechOutput::failed);
        QSignalSpy finished(&speech, &SpeechOutput::finished);
        speech.speak(QStringLiteral("Hallo"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.constFirst().constFirst().toString(), SpeechOutput::systemVoiceMissingText());
        QCOMPARE(finished.count(), 0);
        QVERIFY(!speech.speaking());
    }

    // Answers and replies queue: each is said once the one before has
    // ended, and each natural end is reported.
    void utterancesQueue()
    {
        QTemporaryDir dir;
        const QString espeak = standIn(dir, QStringLiteral("espeak-ng"), QStringLiteral("0.3"));
        SpeechOutput speech([](const QString& text) { return voice(text, std::nullopt); }, {espeak, QString()});
        QSignalSpy finished(&speech, &SpeechOutput::finished);
        speech.speak(QStringLiteral("eins"));
        speech.speak(QStringLiteral("zwei"));
        QVERIFY(speech.speaking());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, patience);
        QCOMPARE(lines(dir), (QStringList{QStringLiteral("start -v de -s 175 | eins"), QStringLiteral("end eins"),
                                          QStringLiteral("start -v de -s 175 | zwei"), QStringLiteral("end zwei")}));
        QVERIFY(!speech.speaking());
    }

    // speech-dispatcher says one thing at a time: the system voice cuts off
    // what it said and cancels it in the dispatcher; the cut one reports no end.
    void theSystemVoiceCutsOff()
    {
        QTemporaryDir dir;
        const QString spd = standIn(dir, QStringLiteral("spd-say"), QStringLiteral("1"));
        SpeechOutput speech([](const QString& text) { return voice(text, QStringLiteral("system")); }, {QString(), spd});
        QSignalSpy finished(&speech, &SpeechOutput::finished);
        speech.speak(QStringLiteral("eins"));
        QTRY_VERIFY_WITH_TIMEOUT(lines(dir).contains(QStringLiteral("start -w -e -r 0 | eins")), patience);
        speech.speak(QStringLiteral("zwei"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, patience);
        const QStringList said = lines(dir);
        QVERIFY2(said.contains(QStringLiteral("cancel")), qPrintable(said.join(u'\n')));
        QVERIFY(said.contains(QStringLiteral("end zwei")));
        QVERIFY(!said.contains(QStringLiteral("end eins")));
    }

    void aDispatcherThatDoesNotAnswerIsNamed()
    {
        QTemporaryDir dir;
        const QString spd = standIn(dir, QStringLiteral("spd-say"), QStringLiteral("0"), 1);
        SpeechOutput speech([](const QString& text) { return voice(text, QStringLiteral("system")); }, {QString(), spd});
        QSignalSpy failed(&speech, &SpeechOutput::failed);
        speech.speak(QStringLiteral("eins"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, patience);
        QCOMPARE(speech.lastError(), QStringLiteral("Die Systemstimme antwortet nicht: speech-dispatcher läuft nicht."));
    }

    void stopReportsNoEnd()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("needs espeak-ng (scripts/install-deps.sh)");
        SpeechOutput speech({});
        QSignalSpy finished(&speech, &SpeechOutput::finished);
        QSignalSpy failed(&speech, &SpeechOutput::failed);
        speech.speak(QStringLiteral("Ein ziemlich langer Satz, der nicht zu Ende gesprochen wird, weil er gestoppt wird."));
        speech.speak(QStringLiteral("Und was danach käme, kommt nicht."));
        QVERIFY(speech.speaking());
        speech.stop();
        QVERIFY(!speech.speaking());
        // A short sentence after it: the stopped one's end comes first, and
        // only the new one's is reported.
        speech.speak(QStringLiteral("Ja?"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, patience);
        QVERIFY(!speech.speaking());
        QCOMPARE(failed.count(), 0);
    }

    void naturalEndIsReported()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("needs espeak-ng (scripts/install-deps.sh)");
        SpeechOutput speech({});
        QSignalSpy finished(&speech, &SpeechOutput::finished);
        speech.speak(QStringLiteral("Ja?"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, patience);
        QVERIFY(!speech.speaking());
        QVERIFY(speech.lastError().isEmpty());
    }

    void germanVoicesAreListed()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("needs espeak-ng (scripts/install-deps.sh)");
        SpeechOutput speech({});
        const QList<SpeechVoice> voices = speech.voices();
        QVERIFY(!voices.isEmpty());
        for (const SpeechVoice& voice : voices)
            QVERIFY2(voice.language.startsWith(QLatin1String("de")), qPrintable(voice.language));
    }
};

QTEST_GUILESS_MAIN(TestSpeechOutput)
#include "tst_speech_output.moc"
