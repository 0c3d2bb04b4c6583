// The recogniser on a scripted Vosk-protocol server on this computer: the
// engine's answers become partials, results and the end of a take; an engine
// that is not on this computer, not there, mute or gone fails the take with
// the German sentence.

#include "core/prefs.h"
#include "kit/vosk_protocol.h"
#include "platform/speech_recognizer.h"
#include "support/vosk_script.h"
#include "support/patience.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

/// 100 ms of a loud 440 Hz tone (or silence), 16 kHz mono.
QByteArray sound(bool loud)
{
    QByteArray pcm(3200, '\0');
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; loud && i < 1600; ++i)
        s[i] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0));
    return pcm;
}

bool mapped(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

struct Take {
    std::unique_ptr<SpeechRecognizer> recognizer = SpeechRecognizer::create();
    QSignalSpy partials{recognizer.get(), &SpeechRecognizer::partial};
    QSignalSpy results{recognizer.get(), &SpeechRecognizer::result};
    QSignalSpy finished{recognizer.get(), &SpeechRecognizer::finished};
    QSignalSpy failed{recognizer.get(), &SpeechRecognizer::failed};

    QStringList texts(const QSignalSpy& spy) const
    {
        QStringList out;
        for (const QList<QVariant>& args : spy)
            out << args.at(0).toString();
        return out;
    }
};

} // namespace

class TstSpeechRecognizer final : public QObject {
    Q_OBJECT

    VoskScript m_server;

    void useEngine(const QString& url) { Prefs::shared().setVoiceEngine(url); }

private Q_SLOTS:
    // First, while nothing has opened the recognition module yet.
    void engineElsewhereIsRefusedBeforeAnythingIsSent()
    {
        useEngine(QStringLiteral("ws://example.org:2700"));
        Take take;
        take.recognizer->start(QStringLiteral("de-CH"));
        take.recognizer->feed(sound(true));
        QTRY_COMPARE_WITH_TIMEOUT(take.failed.size(), 1, patience);
        QCOMPARE(take.failed.at(0).at(0).toString(), QStringLiteral("Spracherkennung ist gerade nicht verfügbar."));
        QVERIFY(!mapped("libQt6Network"));
        QVERIFY(!mapped("libquellix_vosk"));
    }

    void engineAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("default") << "ws://127.0.0.1:2700" << true;
        QTest::newRow("localhost") << "ws://localhost:2700" << true;
        QTest::newRow("ipv6") << "ws://[::1]:2700" << true;
        QTest::newRow("secure loopback") << "wss://127.0.0.2:2700" << true;
        QTest::newRow("remote") << "ws://example.org:2700" << false;
        QTest::newRow("lan") << "ws://192.168.1.5:2700" << false;
        QTest::newRow("looks loopback") << "ws://127.0.0.1.example.org:2700" << false;
        QTest::newRow("http") << "http://127.0.0.1:2700" << false;
        QTest::newRow("user info") << "ws://a@127.0.0.1:2700" << false;
        QTest::newRow("blank") << "" << false;
    }
    void engineAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(VoskProtocol::engineAllowed(QUrl(url)), allowed);
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        using K = VoskProtocol::Answer::Kind;
        QTest::newRow("partial") << QByteArray("{\"partial\" : \"hallo\"}") << int(K::partial) << "hallo";
        QTest::newRow("result") << QByteArray("{\"result\" : [], \"text\" : \" guten  tag \"}") << int(K::result)
                                << "guten tag";
        QTest::newRow("empty result") << QByteArray("{\"text\" : \"\"}") << int(K::result) << "";
        QTest::newRow("controls dropped") << QByteArray("{\"text\" : \"a\\u0007b\\u202Ec\"}") << int(K::result)
                                          << "a b c";
        QTest::newRow("number") << QByteArray("{\"text\" : 5}") << int(K::none) << "";
        QTest::newRow("array") << QByteArray("[\"text\"]") << int(K::none) << "";
        QTest::newRow("broken") << QByteArray("{\"partial\" : \"hal") << int(K::none) << "";
        QTest::newRow("too long") << (QByteArray("{\"text\" : \"") + QByteArray(VoskProtocol::maxAnswerBytes, 'a') + "\"}")
                                  << int(K::none) << "";
    }
    void answers()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const VoskProtocol::Answer got = VoskProtocol::parse(message);
        QCOMPARE(int(got.kind), kind);
        QCOMPARE(got.text, text);
    }

    void partialsThenResultsThenEnd()
    {
        QCOMPARE(m_server.start({QStringLiteral("partial:hallo"), QStringLiteral("partial:hallo welt"),
                                 QStringLiteral("text:hallo welt"), QStringLiteral("partial:und"),
                                 QStringLiteral("text:und tschüss")}),
                 QString());
        useEngine(m_server.url().toString());
        Take take;
        take.recognizer->start(QStringLiteral("de-CH"));
        // Sent before the connection is open: kept and sent after the config.
        take.recognizer->feed(sound(true));
        QTRY_COMPARE_WITH_TIMEOUT(take.partials.size(), 1, patience);
        // Silence moves the script on by nothing.
        for (int i = 0; i < 3; ++i)
            take.recognizer->feed(sound(false));
        take.recognizer->feed(sound(true));
        take.recognizer->feed(sound(true));
        QTRY_COMPARE_WITH_TIMEOUT(take.results.size(), 1, patience);
        take.recognizer->feed(sound(true));
        QTRY_COMPARE_WITH_TIMEOUT(take.partials.size(), 3, patience);
        take.recognizer->finish();
        QTRY_COMPARE_WITH_TIMEOUT(take.finished.size(), 1, patience);
        QCOMPARE(take.texts(take.partials), (QStringList{"hallo", "hallo welt", "und"}));
        QCOMPARE(take.texts(take.results), (QStringList{"hallo welt", "und tschüss"}));
        QCOMPARE(take.failed.size(), 0);

        // The same recogniser takes again on a fresh connection.
        take.recognizer->start(QStringLiteral("de-CH"));
        take.recognizer->feed(sound(true));
        QTRY_COMPARE_WITH_TIMEOUT(take.partials.size(), 4, patience);
        take.recognizer->cancel();
        take.recognizer->feed(sound(true));
        // Another recogniser's take after it, on a connection of its own:
        // its first words come after any the cancelled one could still have
        // given.
        Take later;
        later.recognizer->start(QStringLiteral("de-CH"));
        later.recognizer->feed(sound(true));
        QTRY_COMPARE_WITH_TIMEOUT(later.partials.size(), 1, patience);
        later.recognizer->cancel();
        QCOMPARE(take.partials.size(), 4);
        QCOMPARE(take.finished.size(), 1);
        QCOMPARE(take.failed.size(), 0);
    }

    void engineFails_data()
    {
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<bool>("feedFirst");
        QTest::newRow("nobody listens") << QStringList() << false;
        QTest::newRow("never answers") << QStringList{QStringLiteral("--mute")} << false;
        QTest::newRow("other sample rate") << QStringList{QStringLiteral("--rate"), QStringLiteral("8000")} << true;
        QTest::newRow("gone mid-take") << QStringList{QStringLiteral("--drop-after"), QStringLiteral("2")} << true;
    }
    void engineFails()
    {
        QFETCH(QStringList, server);
        QFETCH(bool, feedFirst);
        QCOMPARE(m_server.start(server), QString());
        useEngine(m_server.url().toString());
        // A port where nothing listens any more.
        if (server.isEmpty())
            m_server.stop();
        Take take;
        take.recognizer->start(QStringLiteral("de-CH"));
        for (int i = 0; feedFirst && i < 3; ++i)
            take.recognizer->feed(sound(true));
        QTRY_COMPARE_WITH_TIMEOUT(take.failed.size(), 1, 8000);
        QCOMPARE(take.failed.at(0).at(0).toString(), SpeechRecognizer::unavailableText());
        QCOMPARE(take.finished.size(), 0);
        m_server.stop();
    }
};

QTEST_GUILESS_MAIN(TstSpeechRecognizer)
#include "tst_speech_recognizer.moc"
