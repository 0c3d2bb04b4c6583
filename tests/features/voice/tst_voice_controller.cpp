// Voice chords on a scripted key stream, scripted microphone and recogniser:
// which chord starts which take, what ends it, what comes of it, and what
// spoken commands do.

#include "features/voice/voice_controller.h"
#include "platform/fake/audio_capture_fake.h"
#include "platform/fake/key_watch_fake.h"
#include "platform/fake/speech_recognizer_fake.h"
#include "platform/speech_take.h"
#include "support/patience.h"

#include <QPointer>
#include <QtTest>

using Step = SpeechRecognizerFake::Step;
using Mode = VoiceController::Mode;
namespace C = VoiceChords;

namespace {

constexpr quint32 ctrl = C::control;
constexpr quint32 alt = C::option;
constexpr quint32 super = C::command;
constexpr quint32 shift = C::shift;

/// The session and the commands' targets: scripted takes, everything done
/// written down.
struct Fixture final : VoiceController::Parts, VoiceController::Actions {
    explicit Fixture(int chordHoldMs = 0)
    {
        auto owned = std::make_unique<FakeKeyWatch>();
        keys = owned.get();
        voice = std::make_unique<VoiceController>(std::move(owned), *this, *this, chordHoldMs);
        voice->start();
    }

    std::unique_ptr<SpeechTake> take() override
    {
        if (!engine)
            return nullptr;
        auto c = std::make_unique<AudioCaptureFake>();
        c->refuse = microphoneRefuses;
        auto r = std::make_unique<SpeechRecognizerFake>();
        r->setScript(script);
        r->finishDelayMs = finishDelayMs;
        capture = c.get();
        recognizer = r.get();
        return std::make_unique<SpeechTake>(std::move(c), std::move(r));
    }
    void toast(const Toast& toast, double) override { toasts << toast.text; }
    void clearToast() override { toasts << QStringLiteral("-"); }
    bool assistantOn() const override { return assistant; }
    bool cleansDictation() const override { return true; }
    void cleanWithModel(const QString& raw, std::function<void(const QString&)> cleaned) override
    {
        cleaned(QStringLiteral("model: ") + raw);
    }
    void type(const QString& text) override { done << QStringLiteral("type ") + text; }
    void takeMicrophone() override { done << QStringLiteral("take mic"); }
    void giveBackMicrophone() override { done << QStringLiteral("give mic"); }

    QList<DesktopEntry> installedApps() const override
    {
        return QList<DesktopEntry>{{QStringLiteral("fx.desktop"), QStringLiteral("Firefox ESR")},
                                   {QStringLiteral("ff.desktop"), QStringLiteral("Firefox")},
                                   {QStringLiteral("gimp.desktop"), QStringLiteral("GIMP")}};
    }
    bool launch(const DesktopEntry& e) override
    {
        done << QStringLiteral("launch ") + e.id;
        return true;
    }
    void openUrl(const QUrl& url) override { done << QStringLiteral("open ") + url.toString(QUrl::FullyEncoded); }
    void addTask(const QString& title) override { done << QStringLiteral("task ") + title; }
    void setDarkMode(bool on) override { done << QStringLiteral("dark %1").arg(on); }
    void startFocus() override { done << QStringLiteral("focus"); }
    bool assistantReady() const override { return ready; }
    void ask(const QString& text) override { done << QStringLiteral("ask ") + text; }

    void hold(const QList<quint32>& stream)
    {
        for (quint32 held : stream)
            keys->hold(held);
    }
    /// As much sound as one step of the script.
    void speak(int steps = 1)
    {
        for (int i = 0; i < steps && capture; ++i)
            capture->push(QByteArray(3200, '\1'));
    }

    FakeKeyWatch* keys = nullptr;
    QList<Step> script;
    int finishDelayMs = 0;
    bool engine = true;
    bool microphoneRefuses = false;
    bool assistant = false;
    bool ready = false;
    QPointer<AudioCaptureFake> capture;
    QPointer<SpeechRecognizerFake> recognizer;
    QStringList toasts;
    QStringList done;
    std::unique_ptr<VoiceController> voice;
};

QString modeName(std::optional<Mode> mode)
{
    if (!mode)
        return QStringLiteral("none");
    switch (*mode) {
    case Mode::dictate: return QStringLiteral("dictate");
    case Mode::command: return QStringLiteral("command");
    case Mode::ask: return QStringLiteral("ask");
    }
    return {};
}

} // namespace

class TstVoiceController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chords_data()
    {
        QTest::addColumn<QList<quint32>>("stream");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QString>("listening");
        QTest::newRow("ctrl then alt dictates") << QList<quint32>{ctrl, ctrl | alt} << false << "dictate";
        QTest::newRow("alt then ctrl dictates") << QList<quint32>{alt, alt | ctrl} << false << "dictate";
        QTest::newRow("ctrl super commands") << QList<quint32>{super, super | ctrl} << false << "command";
        QTest::newRow("three at once start nothing") << QList<quint32>{ctrl | alt | shift} << false << "none";
        QTest::newRow("shift added keeps dictation") << QList<quint32>{ctrl, ctrl | alt, ctrl | alt | shift} << false << "dictate";
        QTest::newRow("super let go, ctrl held, keeps command") << QList<quint32>{ctrl, ctrl | super, ctrl} << false << "command";
        QTest::newRow("ctrl let go ends command") << QList<quint32>{ctrl, ctrl | super, super} << false << "none";
        QTest::newRow("ctrl shift without assistant") << QList<quint32>{ctrl, ctrl | shift} << false << "none";
        QTest::newRow("ctrl shift asks") << QList<quint32>{ctrl, ctrl | shift} << true << "ask";
        QTest::newRow("alt super without ctrl") << QList<quint32>{alt, alt | super} << true << "none";
        QTest::newRow("ctrl alone") << QList<quint32>{ctrl} << true << "none";
    }

    void chords()
    {
        QFETCH(QList<quint32>, stream);
        QFETCH(bool, assistant);
        QFETCH(QString, listening);
        Fixture f;
        f.assistant = assistant;
        f.hold(stream);
        QCOMPARE(modeName(f.voice->listening()), listening);
        if (listening != QLatin1String("none"))
            QCOMPARE(f.done, QStringList{QStringLiteral("take mic")});
        // A chord that starts nothing shows nothing.
        if (listening == QLatin1String("none") && !stream.contains(ctrl | super))
            QVERIFY2(f.toasts.isEmpty(), qPrintable(f.toasts.join(u'|')));
    }

    void outcomes_data()
    {
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("done");
        const Step p{Step::Kind::partial, QStringLiteral("hallo")};
        const Step r{Step::Kind::result, QStringLiteral("hallo ähm welt")};
        const Step fail{Step::Kind::fail, {}};
        const QString listen = QStringLiteral("Ich höre zu…");
        const QString none = QStringLiteral("Ich habe nichts gehört.");
        const QString gone = QStringLiteral("Spracherkennung ist gerade nicht verfügbar.");
        QTest::newRow("heard and cleaned") << QList<Step>{p, r} << 2 << QStringList{listen, "-"}
                                           << QStringList{"take mic", "give mic", "type Hallo welt"};
        QTest::newRow("last words at release count") << QList<Step>{p, r} << 1 << QStringList{listen, "-"}
                                                      << QStringList{"take mic", "give mic", "type Hallo welt"};
        QTest::newRow("only blanks") << QList<Step>{{Step::Kind::result, QStringLiteral(" \n ")}} << 1
                                     << QStringList{listen, "-", none} << QStringList{"take mic", "give mic"};
        QTest::newRow("nothing at all") << QList<Step>{} << 0 << QStringList{listen, "-", none} << QStringList{"take mic", "give mic"};
        QTest::newRow("failure before words") << QList<Step>{fail} << 1 << QStringList{listen, "-", gone}
                                              << QStringList{"take mic", "give mic"};
        QTest::newRow("failure after words is dropped") << QList<Step>{r, fail} << 2 << QStringList{listen, "-"}
                                                         << QStringList{"take mic", "give mic", "type Hallo welt"};
    }

    void outcomes()
    {
        QFETCH(QList<Step>, script);
        QFETCH(int, sounds);
        QFETCH(QStringList, toasts);
        QFETCH(QStringList, done);
        Fixture f;
        f.script = script;
        f.hold({ctrl, ctrl | alt});
        f.speak(sounds);
        f.hold({alt, 0});
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.toasts, toasts);
        QCOMPARE(f.done, done);
        QVERIFY(!f.voice->finishing());
    }

    void dictationGoesThroughTheModelWhileTheAssistantIsOn()
    {
        Fixture f;
        f.assistant = true;
        f.script = {{Step::Kind::result, QStringLiteral("äh morgen")}};
        f.hold({ctrl, ctrl | alt});
        f.speak();
        f.hold({0});
        QCOMPARE(f.done.last(), QStringLiteral("type model: äh morgen"));
    }

    void aShortcutPassingTheChordOpensNoMicrophone()
    {
        // Ctrl+Alt+Super+I: Ctrl+Alt is held on the way, briefly.
        Fixture f(60);
        f.hold({ctrl, ctrl | alt, ctrl | alt | super});
        f.keys->type(34, ctrl | alt | super, true);
        f.hold({ctrl | alt, ctrl});
        QTest::qWait(120);
        QVERIFY(!f.voice->listening());
        QVERIFY(f.toasts.isEmpty());
        QVERIFY(f.done.isEmpty());
        // Held a little longer, the chord starts the take.
        f.hold({ctrl | alt});
        QVERIFY(!f.voice->listening());
        QTRY_COMPARE_WITH_TIMEOUT(modeName(f.voice->listening()), QStringLiteral("dictate"), patience);
    }

    void keyBeforeAnyWordEndsSilently()
    {
        // Ctrl+Alt+T opens a terminal: no microphone line, no complaint.
        Fixture f;
        f.hold({ctrl, ctrl | alt});
        f.keys->type(17, ctrl | alt, true);
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.toasts, (QStringList{"Ich höre zu…", "-"}));
        f.hold({alt, 0});
        QCOMPARE(f.toasts.size(), 2);

        // Once words were heard, a key changes nothing.
        f.script = {{Step::Kind::partial, QStringLiteral("eins")}};
        f.hold({ctrl, ctrl | alt});
        f.speak();
        f.keys->type(17, ctrl | alt, true);
        QCOMPARE(modeName(f.voice->listening()), QStringLiteral("dictate"));
    }

    void stopDropsTheWordsButTellsAFailure()
    {
        Fixture f;
        f.script = {{Step::Kind::partial, QStringLiteral("geheim")}};
        f.hold({ctrl, ctrl | super});
        f.speak();
        f.voice->stop();
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.done, (QStringList{"take mic", "give mic"}));
        QVERIFY(!f.keys->isWatching());

        Fixture g;
        g.script = {{Step::Kind::fail, {}}};
        g.hold({ctrl, ctrl | super});
        g.speak();
        g.voice->stop();
        QCOMPARE(g.toasts.last(), QStringLiteral("Spracherkennung ist gerade nicht verfügbar."));
    }

    void noEngineSaysSoAndHoldsNothing()
    {
        Fixture f;
        f.engine = false;
        f.hold({ctrl, ctrl | alt});
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.toasts, QStringList{"Spracherkennung ist gerade nicht verfügbar."});
        QVERIFY(f.done.isEmpty());
    }

    void microphoneFailureEndsAtOnce()
    {
        Fixture f;
        f.microphoneRefuses = true;
        f.hold({ctrl, ctrl | alt});
        QVERIFY(!f.voice->listening());
        QCOMPARE(f.toasts.last(), QStringLiteral("Das Mikrofon lässt sich gerade nicht aufnehmen."));
        QCOMPARE(f.done, (QStringList{"take mic", "give mic"}));
    }

    void newTakeWaitsForTheLastWordsOfThePrevious()
    {
        Fixture f;
        f.finishDelayMs = 80;
        f.script = {{Step::Kind::partial, QStringLiteral("erste")}, {Step::Kind::result, QStringLiteral("erste Zeile")}};
        f.hold({ctrl, ctrl | alt});
        f.speak();
        f.hold({alt});
        QVERIFY(f.voice->finishing());
        // A chord during the wait starts nothing and does not disturb the wait.
        f.hold({alt | ctrl});
        QVERIFY(!f.voice->listening());
        QTRY_VERIFY_WITH_TIMEOUT(!f.voice->finishing(), patience);
        // The text waits until the keys are up: a paste now would be Ctrl+Alt+V.
        QVERIFY(!f.done.last().startsWith(QLatin1String("type")));
        f.hold({alt});
        QVERIFY(!f.done.last().startsWith(QLatin1String("type")));
        f.hold({0});
        QCOMPARE(f.done.last(), QStringLiteral("type Erste Zeile"));
        f.hold({ctrl, ctrl | alt});
        QCOMPARE(modeName(f.voice->listening()), QStringLiteral("dictate"));
    }

    void commands_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("toast");
        QTest::newRow("exact name wins over earlier prefix") << "Öffne Firefox" << false << QStringList{"launch ff.desktop"}
                                                             << "Öffne Firefox";
        QTest::newRow("prefix") << "öffne gi" << false << QStringList{"launch gimp.desktop"} << "Öffne GIMP";
        QTest::newRow("unknown app") << "Öffne Zeugs" << false << QStringList{} << "Keine App «Zeugs» gefunden";
        QTest::newRow("task") << "Neue Aufgabe Milch kaufen" << false << QStringList{"task Milch kaufen"} << "Zur Liste: Milch kaufen";
        QTest::newRow("dark mode, no toast") << "Dunkelmodus an" << false << QStringList{"dark 1"} << "";
        QTest::newRow("focus") << "Fokus starten" << false << QStringList{"focus"} << "Fokus gestartet";
        QTest::newRow("search encodes fully") << "Suche nach C++ & Co" << false
                                               << QStringList{"open https://duckduckgo.com/?q=C%2B%2B%20%26%20Co"} << "";
        QTest::newRow("no command, assistant ready") << "Wie spät ist es" << true << QStringList{"ask Wie spät ist es"} << "";
        QTest::newRow("no command, no assistant") << "Wie spät ist es" << false << QStringList{} << "Nicht verstanden: «Wie spät ist es»";
    }

    void commands()
    {
        QFETCH(QString, spoken);
        QFETCH(bool, ready);
        QFETCH(QStringList, done);
        QFETCH(QString, toast);
        Fixture f;
        f.ready = ready;
        f.script = {{Step::Kind::result, spoken}};
        f.hold({ctrl, ctrl | super});
        f.speak();
        f.hold({super});
        QCOMPARE(f.done.mid(2), done);
        QCOMPARE(f.toasts.mid(2), toast.isEmpty() ? QStringList{} : QStringList{toast});
    }

    void askChordPutsTheWordsToTheAssistant()
    {
        Fixture f;
        f.assistant = true;
        f.script = {{Step::Kind::result, QStringLiteral("Was steht heute an")}};
        f.hold({shift, shift | ctrl});
        QCOMPARE(f.toasts.first(), QStringLiteral("Frag mich…"));
        f.speak();
        f.hold({ctrl}); // letting go of Shift keeps listening
        QVERIFY(f.voice->listening());
        f.hold({0});
        QCOMPARE(f.done.last(), QStringLiteral("ask Was steht heute an"));
    }
};

QTEST_GUILESS_MAIN(TstVoiceController)
#include "tst_voice_controller.moc"
